/*
 * Connection-manager page of the server window: binds the global FFI's server, chat and file
 * models to the server core, builds a ConnectionManagerState with services to sleep, confirm,
 * close the FFI and close the window, and shows a ConnectionManager over them. The window stays
 * open until the state's close flow lets it go. Without a global FFI it shows only a waiting
 * label.
 */
#include "desktop_server_page.h"

#include "close_confirm_dialog.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "connection_manager_state.h"
#include "detached_task.h"
#include "ffi.h"
#include "ffi_model.h"
#include "server_core_port.h"
#include "server_window_port.h"
#include "shared_registry.h"
#include "window_action_panel.h"
#include "window_manager.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtDebug>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Until the session's own dispatcher takes over, the events of the
// incoming clients reach the global models through the rows of the
// session's table that are theirs.
void installServerEvents(ServerCorePort& core, const std::shared_ptr<FFI>& ffi)
{
    core.setEventCallback(ffi->ffiModel->startIncomingEventListener());
}

} // namespace

DesktopServerPage::DesktopServerPage(std::shared_ptr<ServerWindowPort> window, QVariantMap arguments, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments)),
    ffi_(globalFfi())
{
    setObjectName(QStringLiteral("DesktopServerPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    // Nothing is bound and state_ stays null here, so both close handlers below do nothing.
    if (!ffi_) {
        col->addWidget(new QLabel(QStringLiteral("Waiting")));
        return;
    }
    ServerModel& server = *ffi_->serverModel;
    ChatModel& chat = *ffi_->chatModel;
    server.bindConnectionManager(std::move(window));
    chat.setPressedKeys(windowServices().pressedKeys);
    ConnectionManagerState::Services services;
    services.core = windowServices().bindings->serverCore();
    installServerEvents(*services.core, ffi_);
    rx::SharedRegistry::instance().put<DesktopTabController>(server.tabController);

    services.sleep = [](int ms) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); };
    services.confirmClose = [] { return closeConfirmDialog(); };
    // Holds the FFI weakly, so a close that runs after the FFI is gone does nothing.
    services.closeFfi = [weak = std::weak_ptr<FFI>(ffi_)]() -> QCoro::Task<> {
        if (auto ffi = weak.lock())
            ffi->chatModel->close();
        co_return;
    };
    services.finishClose = [] {
        WindowManager& wm = windowManager();
        // Prevent-close is cleared first, or the close right after it would be held back again.
        wm.setPreventClose(false);
        wm.close();
        qApp->quit();
    };
    services.windowName = [](const QString& peerId) { return getWindowNameWithId(peerId); };
    state_ = new ConnectionManagerState(server, chat, *ffi_->cmFileModel, services, this);
    QPointer<ConnectionManagerState> state = state_;
    // Cards get the state through a QPointer, so a card made after the state is destroyed sees
    // null rather than a dangling pointer.
    server.cardBuilder = [server = &server, state](std::shared_ptr<Client> client) -> QWidget* {
        return new ConnectionCard(std::move(client), server, state);
    };
    // Closing waits until every client is disconnected, so remote control
    // never goes on without a window that shows it (onWindowCloseRequest).
    windowManager().setPreventClose(true);
    state_->start();

    col->addWidget(new ConnectionManager(&server, &chat, ffi_->cmFileModel.get(), state_, windowServices().core));
}

void DesktopServerPage::onWindowCloseRequest()
{
    // The close flow is a coroutine; it runs detached, so this returns at once.
    if (state_)
        runDetached(state_->onCloseRequest(), QStringLiteral("close"));
}

void DesktopServerPage::onWindowCloseButton()
{
    // When an action panel is among the children, the press goes through it instead of straight to
    // the close flow.
    if (auto* panel = findChild<WindowActionPanel*>()) {
        panel->closeButtonPressed();
        return;
    }
    onWindowCloseRequest();
}
