#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "remote_mouse_time_port.h"

class ChatModel;
class ChatPage;
class ClientTabListModel;
class FileTransferLogPage;
class CmFileModel;
class ConnectionManagerState;
class DesktopTab;
class QStackedWidget;
class ServerModel;

// The mark on a client's tab while it arrived and was not chosen yet.
class ArrivalDot : public QWidget {
    Q_OBJECT
public:
    explicit ArrivalDot(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The clients' tabs of the connection-manager window, or its "Waiting"
// view while none is listed. The side page (transfer log or chat) sits
// beside the selected client's card.
class ConnectionManager : public QWidget {
    Q_OBJECT
public:
    // `mouse`: the core's measure of a peer's pointer input, which the side
    // pages are guarded against.
    ConnectionManager(ServerModel* server, ChatModel* chat, CmFileModel* files, ConnectionManagerState* cm,
                      std::shared_ptr<RemoteMouseTimePort> mouse, QWidget* parent = nullptr);
    ~ConnectionManager() override;

    DesktopTab* tabs() const { return tabs_; }
    // The clients' tabs as a list, which the strip shows.
    ClientTabListModel* tabRows() const { return tabRows_; }
    // The side pages, made when first shown.
    ChatPage* chatPage() const { return chatPage_; }
    FileTransferLogPage* logPage() const { return logPage_; }
    QWidget* sidePage() const { return side_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* waitingView();
    QWidget* pageRow(QWidget* pageView);
    void refresh();
    void refreshSidePage();

    QPointer<ServerModel> server_;
    QPointer<ChatModel> chat_;
    QPointer<CmFileModel> files_;
    QPointer<ConnectionManagerState> cm_;
    std::shared_ptr<RemoteMouseTimePort> mouse_;
    QStackedWidget* stack_ = nullptr;
    QWidget* waiting_ = nullptr;
    DesktopTab* tabs_ = nullptr;
    ClientTabListModel* tabRows_ = nullptr;
    QWidget* side_ = nullptr;
    QStackedWidget* sideStack_ = nullptr;
    ChatPage* chatPage_ = nullptr;
    QWidget* chatFrame_ = nullptr;
    FileTransferLogPage* logPage_ = nullptr;
    QWidget* logFrame_ = nullptr;
    QWidget* arrows_ = nullptr;
    int stateSub_ = 0;
    std::function<void(int by)> arrowScroll_;
};
