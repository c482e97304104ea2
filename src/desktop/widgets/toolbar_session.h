#pragma once

#include <QMap>
#include <QPoint>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What a remote toolbar does with its session, bound by the page: the
// session's recording, quality panel, chat and closing, and the dialogs
// that follow. Unset members leave their button without effect.
struct ToolbarSession {
    QUuid sessionId;
    QString peerId;
    std::function<bool()> recording;
    std::function<void()> toggleRecording;
    std::function<std::optional<QString>()> codecFormat;
    std::function<QMap<QString, bool>()> permissions;
    std::function<int()> displayCount;
    std::function<bool()> privacyMode;
    std::function<int()> currentDisplay;
    std::function<void()> refreshMousePos;
    std::function<void()> openFileTransfer;
    // The chat button's top-left corner in window coordinates, 12 px down.
    std::function<void(std::optional<QPoint>)> toggleChat;
    std::function<void()> afterQualityToggle;
    std::function<void()> updateViewStyle;
    std::function<void()> clientClose;
    std::function<void(const QString& folder)> recordFinished;
};
