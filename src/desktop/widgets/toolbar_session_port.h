#pragma once

#include <QMap>
#include <QPoint>
#include <QString>
#include <QUuid>

#include <optional>

// What a remote toolbar reads of its session and asks of it: the session's
// recording, displays, permissions and codec, its quality panel, chat and
// closing, and the dialogs that follow. The page that shows the session
// binds it; tests hand in a fake.
class ToolbarSessionPort {
public:
    virtual ~ToolbarSessionPort() = default;

    virtual QUuid sessionId() const = 0;
    virtual bool recording() const = 0;
    virtual void toggleRecording() = 0;
    virtual std::optional<QString> codecFormat() const = 0;
    virtual QMap<QString, bool> permissions() const = 0;
    virtual int displayCount() const = 0;
    virtual bool privacyMode() const = 0;
    virtual int currentDisplay() const = 0;
    virtual void refreshMousePos() = 0;
    virtual void openFileTransfer() = 0;
    // At: the chat button's top-left corner in window coordinates, 12 px
    // down; none while the button is hidden.
    virtual void toggleChat(std::optional<QPoint> at) = 0;
    virtual void afterQualityToggle() = 0;
    virtual void updateViewStyle() = 0;
    virtual void clientClose() = 0;
    virtual void recordFinished(const QString& folder) = 0;
};
