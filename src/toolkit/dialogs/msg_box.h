#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Dialog;
class OverlayDialogManager;

// Reconnects the session (dialog manager, session id, force relay).
using ReconnectFn = std::function<void(OverlayDialogManager&, const QString& sessionId, bool forceRelay)>;

// The generic message box of a session: its buttons and icon follow the type
// text the core sent. Answers the dialog (null when nothing could be shown).
// OK closes the connection of `peerId`, or the current tab's without one.
std::shared_ptr<Dialog> msgBox(const QString& sessionId, const QString& type, const QString& title,
                               const QString& text, const QString& link, OverlayDialogManager& dialogManager,
                               std::optional<bool> hasCancel = std::nullopt, ReconnectFn reconnect = {},
                               const std::optional<QString>& peerId = std::nullopt);

// The alert image of an asset path ("assets/alert_v.png" ...), drawn when
// the program has no such image.
QPixmap alertPixmap(const QString& asset);

// Icon and title row above the body text.
QWidget* msgboxContent(const QString& type, const QString& title, const QString& text);
