#pragma once

#include "session_dialog_core.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

// Who a session dialog is for: the session, its peer (empty when the page
// did not say) and the core requests behind its buttons.
struct SessionDialogContext {
    QUuid sessionId;
    QString peerId;
    std::shared_ptr<SessionDialogCore> core;

    QString sid() const { return sessionId.toString(QUuid::WithoutBraces); }
    // The peer whose tab a dialog closes; none closes the current tab.
    std::optional<QString> peer() const
    {
        return peerId.isEmpty() ? std::nullopt : std::optional<QString>(peerId);
    }
    void closeConnection() const;
};
