/*
 * Hosts one file-transfer window: a file-transfer tab controller published in the shared registry,
 * a DesktopTab view framed by the window chrome, and one FileManagerPage per peer. The constructor
 * opens the first tab from the window's parameters. It then installs a handler for calls from
 * other windows, and that handler can add more tabs through addTab. Selecting a tab retitles the
 * window with that peer's name, and removing the last tab closes the window. The destructor
 * detaches the removal callback and replaces the method handler with one that answers every call
 * with an empty value.
 */
#include "file_manager_tab_page.h"

#include "optional_values.h"

#include "close_confirm_dialog.h"
#include "desktop_multi_window.h"
#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "file_manager_page.h"
#include "formatting.h"
#include "images.h"
#include "instance_context.h"
#include "refresh_wrapper.h"
#include "shared_registry.h"
#include "tab_window_chrome.h"
#include "toast.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

FileManagerTabPage::FileManagerTabPage(QVariantMap params, QWidget* parent) :
    QWidget(parent),
    params_(std::move(params)),
    controller_(std::make_shared<DesktopTabController>(DesktopTabType::fileTransfer))
{
    setObjectName(QStringLiteral("FileManagerTabPage"));
    // The window id comes from the parameters when they contain one, otherwise from the instance
    // context.
    windowId_ = params_.contains(QStringLiteral("windowId")) ? params_.value(QStringLiteral("windowId")).toInt() : instanceContext().kitWindowId();
    rx::SharedRegistry::instance().put(controller_);
    const int wid = windowId_;
    // Captures the window id by value, so the title callback does not reach this page.
    controller_->onSelected = [wid](const QString& peerId) { tab_window_chrome::setTitleLater(wid, getWindowNameWithId(peerId)); };
    // Every removal runs onRemoveId, which checks whether any tab remains.
    controller_->onRemoved = [this](int, const QString&) { onRemoveId(); };

    DesktopTabOptions o;
    o.onWindowCloseButton = [this]() { return handleWindowCloseButton(); };
    o.labelGetter = [](const QString& label) { return DesktopTab::labelGetterAlias(label); };
    o.tail = tab_window_chrome::addButtonTail();
    tab_ = new DesktopTab(controller_, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(tab_window_chrome::framed(windowId_, tab_));

    // The password and forceRelay values pass through optText and optBool, so the page receives
    // them as optionals.
    addTab(params_.value(QStringLiteral("id")).toString(), optText(params_.value(QStringLiteral("password"))),
           optBool(params_.value(QStringLiteral("forceRelay"))));
    // The handler calls back into this page through its Host interface: addTab, windowOnTop and
    // rebuild.
    handler_ = std::make_unique<FileTransferWindowHandler>(windowId_, controller_, static_cast<FileTransferWindowHandler::Host&>(*this));
    // After the shell's own handler, which this one replaces.
    QTimer::singleShot(0, this, [this] {
        DesktopMultiWindow::setMethodHandler(
            [this](MethodCall call, int from) { return handler_->handle(call.method, call.arguments, from); });
    });
}

FileManagerTabPage::~FileManagerTabPage()
{
    // Cleared first, so tabs removed during teardown no longer call onRemoveId on this page.
    controller_->onRemoved = nullptr;
    // The installed handler captured this page; the replacement returns an empty QVariant for any
    // call.
    DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
}

void FileManagerTabPage::addTab(const QString& id, std::optional<QString> password, std::optional<bool> forceRelay)
{
    // Tabs are keyed by peer id, so a peer already shown is selected rather than given a second
    // session.
    for (const TabInfo& t : controller_->state.value().tabs) {
        if (t.key == id) {
            controller_->jumpToByKey(id);
            return;
        }
    }
    TabInfo tab;
    tab.key = id;
    tab.label = id;
    tab.selectedIcon = QStringLiteral("file_copy_sharp");
    tab.unselectedIcon = QStringLiteral("file_copy_outlined");
    tab.closable = true;
    // Closing a tab goes through the controller by the tab's key.
    tab.onClose = [this, id] { controller_->closeBy(id); };
    // Each tab gets its own page and so its own session; the controller passed in lets the page
    // report its selection.
    tab.page = new FileManagerPage(id, password, forceRelay, controller_);
    controller_->add(tab);
}

QCoro::Task<> FileManagerTabPage::windowOnTop(int windowId)
{
    return ::windowOnTop(windowId);
}

void FileManagerTabPage::rebuild()
{
    reloadCurrentWindow();
}

QCoro::Task<std::optional<bool>> FileManagerTabPage::handleWindowCloseButton()
{
    // With zero or one tab the window closes without asking.
    if (controller_->state.value().tabs.size() < 2) {
        controller_->clear();
        co_return true;
    }
    // Asks by default; the local option can turn the question off, and a core error leaves it on.
    bool ask = true;
    try {
        const QString key = QStringLiteral("enable-confirm-closing-tabs");
        if (const auto& core = windowServices().core)
            ask = option2bool(key, core->mainGetLocalOption(key));
    } catch (const std::exception& e) {
        qDebug().noquote() << "mainGetLocalOption: " + QString::fromUtf8(e.what());
    }
    // Without the question the answer is true; the tabs are cleared only on a yes, and the answer
    // goes back to the window's close button.
    const bool answer = ask ? co_await closeConfirmDialog() : true;
    if (answer)
        controller_->clear();
    co_return answer;
}

void FileManagerTabPage::onRemoveId()
{
    // Once no tab remains, the window chrome closes the window later rather than right away.
    if (controller_->state.value().tabs.empty())
        tab_window_chrome::closeLater(windowId_);
}
