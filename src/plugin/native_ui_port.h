#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What "native_ui" requests show in the window: the peer selection and the
// plugin entries. Bound at the root; tests record it.
class NativeUiPort {
public:
    struct PeerRow {
        QString id;
        QString label; // the alias, else the id
        QString platform;
    };

    virtual ~NativeUiPort() = default;
    virtual QString loadRecentPeersSync() = 0;
    // onSubmit gets the selected ids in the order they were chosen; onClose
    // runs when the dialog closes without a submit.
    virtual void showPeerSelection(const QList<PeerRow>& peers, std::function<void(const QStringList&)> onSubmit,
                                   std::function<void()> onClose)
        = 0;
    virtual void registerEntry(const QString& title, std::function<void()> onTap) = 0;
};
