/*
 * Hosts the tabs of a port-forward window, one PortForwardPage per peer. It takes the window id
 * from the parameters or the instance, registers its tab controller, wraps a DesktopTab in the
 * window chrome and adds the first peer's tab. Calls from other windows go to a
 * PortForwardWindowHandler that is installed after a zero-delay timer. When the last tab is
 * removed, the window closes.
 */
#include "port_forward_tab_page.h"

#include "desktop_multi_window.h"
#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "instance_context.h"
#include "port_forward_page.h"
#include "port_forward_params.h"
#include "refresh_wrapper.h"
#include "shared_registry.h"
#include "tab_window_chrome.h"
#include "windows_runtime.h"

#include <QDebug>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

PortForwardTabPage::PortForwardTabPage(QVariantMap params, QWidget* parent) :
    QWidget(parent),
    controller_(std::make_shared<DesktopTabController>(DesktopTabType::portForward))
{
    setObjectName(QStringLiteral("PortForwardTabPage"));
    // Without a "windowId" parameter, the instance's kit window is used.
    windowId_ = params.contains(QStringLiteral("windowId")) ? params.value(QStringLiteral("windowId")).toInt() : instanceContext().kitWindowId();
    const PortForwardParams first = PortForwardParams::fromMap(params);
    isRDP_ = first.isRDP;
    rx::SharedRegistry::instance().put(controller_);
    const int wid = windowId_;
    // Captures the window id by value, not the page, when setting the title for the selected peer.
    controller_->onSelected = [wid](const QString& peerId) { tab_window_chrome::setTitleLater(wid, getWindowNameWithId(peerId)); };

    DesktopTabOptions o;
    // Closing the window clears every tab. The resulting removals reach onRemoveId, which closes
    // the window once no tab is left.
    o.onWindowCloseButton = [this]() -> QCoro::Task<std::optional<bool>> {
        controller_->clear();
        co_return true;
    };
    o.labelGetter = [](const QString& label) { return DesktopTab::labelGetterAlias(label); };
    o.tail = tab_window_chrome::addButtonTail();
    tab_ = new DesktopTab(controller_, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(tab_window_chrome::framed(windowId_, tab_));

    addTab(first);
    controller_->onRemoved = [this](int, const QString&) { onRemoveId(); };
    handler_ = std::make_unique<PortForwardWindowHandler>(windowId_, controller_, static_cast<PortForwardWindowHandler::Host&>(*this));
    // After the shell's own handler, which this one replaces.
    QTimer::singleShot(0, this, [this] {
        DesktopMultiWindow::setMethodHandler(
            [this](MethodCall call, int from) { return handler_->handle(call.method, call.arguments, from); });
    });
}

PortForwardTabPage::~PortForwardTabPage()
{
    // Cleared, so tabs removed during destruction do not call back into this page.
    controller_->onRemoved = nullptr;
    // Swaps in a handler that answers every call with an empty QVariant, so later calls no longer
    // reach handler_.
    DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
}

void PortForwardTabPage::addTab(const PortForwardParams& params)
{
    for (const TabInfo& t : controller_->state.value().tabs) {
        // A peer that already has a tab gets no second one.
        if (t.key == params.id)
            return;
    }
    TabInfo tab;
    tab.key = params.id;
    tab.label = params.id;
    tab.selectedIcon = QStringLiteral("forward_sharp");
    tab.unselectedIcon = QStringLiteral("forward_outlined");
    tab.closable = true;
    const QString id = params.id;
    tab.onClose = [this, id] { controller_->closeBy(id); };
    tab.page = new PortForwardPage(params.id, params.password, params.forceRelay, params.isRDP, controller_);
    controller_->add(tab);
}

QCoro::Task<> PortForwardTabPage::windowOnTop(int windowId)
{
    return ::windowOnTop(windowId);
}

void PortForwardTabPage::rebuild()
{
    reloadCurrentWindow();
}

void PortForwardTabPage::onRemoveId()
{
    // Removing the last tab closes the window.
    if (controller_->state.value().tabs.empty())
        tab_window_chrome::closeLater(windowId_);
}
