/*
 * Routes calls from other windows to a remote-desktop window's tab controller and tab host, and
 * reacts when a tab is selected or removed. The constructor hooks the controller's removal
 * callback at once. The selection callback is hooked only when a first tab arrives, through
 * openFirstTab or a newRemoteDesktop call. The destructor unhooks both because their lambdas
 * capture this. Each change to the tab list is followed by updateRemoteCount, so the shared remote
 * count follows the controller's length.
 */
#include "remote_window_handler.h"

#include "close_session_on_dispose.h"
#include "connection_type_state.h"
#include "desktop_tab_controller.h"
#include "kit_vocabulary.h"
#include "peer_state.h"
#include "remote_core_port.h"
#include "remote_count_state.h"
#include "remote_tab_host.h"
#include "state_global.h"
#include "toolbar_state.h"
#include "translation_and_options.h"
#include "window_services.h"

#include <QDebug>

#include <stdexcept>

namespace {

// Awaits the task and turns a std::exception into a debug line prefixed by what. Callers discard
// the returned task instead of awaiting it, so such a failure never reaches them.
template <class Task>
QCoro::Task<> logFailure(Task task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << what + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

} // namespace

RemoteWindowHandler::RemoteWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller,
                                         std::shared_ptr<ToolbarState> toolbar,
                                         std::shared_ptr<CloseSessionOnDispose> closeSession, RemoteTabHost& host,
                                         Ports ports) :
    windowId_(windowId),
    controller_(std::move(controller)),
    toolbar_(std::move(toolbar)),
    closeSession_(std::move(closeSession)),
    host_(host),
    ports_(std::move(ports))
{
    log = [](const QString& line) { qDebug().noquote() << line; };
    // updateRemoteCount sets the count only when RemoteCountState::find() returns one; this init
    // comes before any of those calls.
    RemoteCountState::init();
    // The controller's index argument is dropped; onRemoved works by key alone.
    controller_->onRemoved = [this](int, const QString& key) { onRemoved(key); };
}

RemoteWindowHandler::~RemoteWindowHandler()
{
    // The controller is shared and may outlive this handler, and both callbacks capture this, so
    // they must not stay installed.
    controller_->onRemoved = nullptr;
    controller_->onSelected = nullptr;
}

void RemoteWindowHandler::openFirstTab(const std::optional<RemoteTabArgs>& args)
{
    // Without launch arguments no tab opens and onSelected stays unhooked; the first
    // newRemoteDesktop call hooks it.
    if (!args)
        return;
    ConnectionTypeState::init(args->id);
    // Hooked before addTab, so a selection that the addition causes already reaches onSelected.
    controller_->onSelected = [this](const QString& key) { onSelected(key); };
    addTab(*args);
    updateRemoteCount();
}

void RemoteWindowHandler::addTab(const RemoteTabArgs& args)
{
    host_.addTab(args);
}

QCoro::Task<QVariant> RemoteWindowHandler::handle(QString method, QVariant arguments, int fromWindowId)
{
    // Only newRemoteDesktop's arguments pass through RemoteTabArgs::redacted before they are
    // logged; other methods' arguments are logged as given.
    const QString shown = method == kit::call::newRemoteDesktop ? RemoteTabArgs::redacted(arguments.toString()) : arguments.toString();
    log(QStringLiteral("[Remote Page] call ") + method + QStringLiteral(" with args ") + shown + QStringLiteral(" from window ")
        + QString::number(fromWindowId));

    if (method == kit::call::newRemoteDesktop) {
        const RemoteTabArgs args = RemoteTabArgs::fromCall(arguments.toString());
        // Not awaited: the tab opens even if raising the window fails, and the failure is only
        // logged.
        logFailure(host_.windowOnTop(windowId_), QStringLiteral("windowOnTop"));
        ConnectionTypeState::init(args.id);
        // Hooks selection for a window that was launched without a peer; an existing hook is kept.
        if (!controller_->onSelected)
            controller_->onSelected = [this](const QString& key) { onSelected(key); };
        toolbar_->resetShow();
        addTab(args);
        updateRemoteCount();
        co_return QVariant();
    }
    if (method == kit::call::disableGrabKeyboard) {
        if (ports_.state)
            ports_.state->grabKeyboard = false;
        co_return QVariant();
    }
    if (method == kit::call::onDestroy) {
        controller_->clear();
        updateRemoteCount();
        co_return QVariant();
    }
    if (method == kit::call::rebuild) {
        host_.rebuild();
        co_return QVariant();
    }
    // Answers whether the key has a tab; only then does it switch to that tab and raise the
    // window.
    if (method == kit::call::activeSession) {
        const QString key = arguments.toString();
        const bool found = controller_->indexOf(key) >= 0;
        if (found) {
            controller_->jumpToByKey(key);
            logFailure(host_.windowOnTop(windowId_), QStringLiteral("windowOnTop"));
        }
        co_return QVariant(found);
    }
    if (method == kit::call::getRemoteList)
        co_return remoteList();
    if (method == kit::call::getSessionIdList)
        co_return sessionIdList();
    if (method == kit::call::getCachedSessionData)
        co_return cachedSessionData(arguments.toString());
    // An unknown method gets a null QVariant, not an error.
    co_return QVariant();
}

QVariant RemoteWindowHandler::remoteList() const
{
    // Tab keys in tab order, joined by commas: tabs "a" and "b" give "a,b".
    QStringList keys;
    for (const TabInfo& t : controller_->state.value().tabs)
        keys << t.key;
    // "" rather than none without tabs.
    return QString(keys.join(QLatin1Char(',')).append(QLatin1String("")));
}

QVariant RemoteWindowHandler::sessionIdList() const
{
    QStringList items;
    // Each entry is key,uuid and entries are joined by ';', e.g. "a,<id>;b,<id>". sessionIdOf
    // throws for a page without state, and that throw leaves handle to reach the caller.
    for (const TabInfo& t : controller_->state.value().tabs)
        items << t.key + QLatin1Char(',') + host_.sessionIdOf(t.key).toString(QUuid::WithoutBraces);
    return QString(items.join(QLatin1Char(';')).append(QLatin1String("")));
}

QVariant RemoteWindowHandler::cachedSessionData(const QString& peerId)
{
    QString text;
    // A missing tab or missing cached data is logged and answered with a null QVariant, and the
    // tab stays open.
    try {
        if (controller_->indexOf(peerId) < 0)
            throw std::runtime_error("no tab of peer " + peerId.toStdString());
        text = host_.cachedSessionData(peerId);
    } catch (const std::exception& e) {
        log(QStringLiteral("Failed to get cached session data: ") + QString::fromUtf8(e.what()));
        return QVariant();
    }
    // keepOpen must come before closeBy, so that closing the tab does not end the session the
    // calling window takes over.
    closeSession_->keepOpen(peerId);
    controller_->closeBy(peerId);
    updateRemoteCount();
    return text;
}

QCoro::Task<std::optional<bool>> RemoteWindowHandler::handleWindowCloseButton()
{
    // With zero or one tab the window closes without asking.
    if (controller_->length() < 2) {
        controller_->clear();
        co_return true;
    }
    // Asking is the default: the question is still asked if there is no core port or the option
    // cannot be read.
    bool ask = true;
    try {
        const QString key = QStringLiteral("enable-confirm-closing-tabs");
        if (ports_.core)
            ask = option2bool(key, ports_.core->mainGetLocalOption(key));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("mainGetLocalOption: ") + QString::fromUtf8(e.what());
    }
    bool answer = true;
    if (ask) {
        auto task = host_.confirmClosingTabs();
        answer = co_await std::move(task);
    }
    // A declined confirmation keeps every tab and returns false.
    if (answer)
        controller_->clear();
    co_return answer;
}

void RemoteWindowHandler::onSelected(const QString& key)
{
    try {
        // sessionIdOf throws for a page whose state does not exist yet. Only the core's current
        // session is then skipped; the title and unread steps below still run.
        const QUuid sid = host_.sessionIdOf(key);
        if (ports_.core)
            logFailure(ports_.core->setCurSessionId(sid), QStringLiteral("setCurSessionId"));
    } catch (const std::exception&) {
        // Not a remote page (yet): no session to name.
    }
    if (ports_.kit)
        logFailure(ports_.kit->setTitle(windowId_, host_.windowTitle(key)), QStringLiteral("setTitle"));
    // Selecting a peer's tab resets its unread chat count to 0, if such a state exists.
    if (auto unread = UnreadChatCountState::find(key))
        unread->set(0);
}

void RemoteWindowHandler::onRemoved(const QString& key)
{
    // The last tab is gone, so the window closes. The coroutine lambda has no captures and takes
    // the kit, id and state as by-value parameters, so it keeps running after this handler is
    // destroyed. Full screen is then reset with procWnd false, which changes only the state of a
    // window that is closing.
    if (controller_->length() == 0) {
        if (ports_.kit) {
            StateGlobal* state = ports_.state;
            [](std::shared_ptr<WindowKitPort> kit, int id, StateGlobal* state) -> QCoro::Task<> {
                try {
                    auto task = kit->close(id);
                    co_await std::move(task);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("close window: ") + QString::fromUtf8(e.what());
                }
                if (state)
                    state->setFullscreen(false, false);
            }(ports_.kit, windowId_, state);
        }
    }
    // This runs for every removal, whether or not the window closes.
    ConnectionTypeState::remove(key);
    updateRemoteCount();
}

void RemoteWindowHandler::updateRemoteCount()
{
    if (auto count = RemoteCountState::find())
        count->set(controller_->length());
}
