/*
 * Stands in for the native UI port: it serves recentPeers as the stored peer list, keeps every row
 * list it was asked to show and each registered entry, so a test can inspect them and answer for
 * the user.
 */
#pragma once

#include "native_ui_port.h"

// Records what the handler showed; the test submits or closes for the user.
class RecordingNativeUiPort : public NativeUiPort {
public:
    QString recentPeers = QStringLiteral(R"({"peers":[{"id":"111","alias":"office","platform":"Linux"},{"id":"222","alias":""}]})");
    QList<QList<PeerRow>> shown;
    // Only the latest dialog's callbacks are kept; each showing replaces them.
    std::function<void(const QStringList&)> submit;
    std::function<void()> close;
    QList<QPair<QString, std::function<void()>>> entries;

    QString loadRecentPeersSync() override { return recentPeers; }
    void showPeerSelection(const QList<PeerRow>& peers, std::function<void(const QStringList&)> onSubmit,
                           std::function<void()> onClose) override
    {
        shown.append(peers);
        submit = std::move(onSubmit);
        close = std::move(onClose);
    }
    void registerEntry(const QString& title, std::function<void()> onTap) override { entries.append({title, std::move(onTap)}); }
};
