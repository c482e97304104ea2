#include "right_panel_page.h"

#include "account_context.h"
#include "home_services.h"
#include "my_device_panel.h"
#include "my_device_panel_model.h"
#include "remote_panel.h"
#include "shared_registry.h"
#include "user_instance.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(13);
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

RightPanelPage::RightPanelPage(const HomeServices& s, QWidget* parent) :
    QWidget(parent),
    remote_(std::make_shared<RemotePanelModel>(*s.state, *s.account->user, *s.connectBox)),
    device_(new MyDevicePanelModel({s.server(), s.serverCore, s.account->timers, s.state.get(), s.translate}, this))
{
    setObjectName(QStringLiteral("RightPanelPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(30, 30, 30, 30);
    col->setSpacing(14);
    col->addWidget(heading(QStringLiteral("控制本设备"), this));
    col->addWidget(new MyDevicePanel(device_, s.dialogs.get(), s.translate, this));
    col->addSpacing(20);
    col->addWidget(heading(QStringLiteral("远程控制设备"), this));
    col->addWidget(new RemotePanel(remote_.get(), this));
    col->addStretch();
    device_->start();
    // A connect started elsewhere shows its peer ID here while the page lives.
    rx::SharedRegistry::instance().put<IDTextEditingController>(std::shared_ptr<IDTextEditingController>(remote_, &remote_->idField));
}

RightPanelPage::~RightPanelPage()
{
    auto& registry = rx::SharedRegistry::instance();
    if (registry.find<IDTextEditingController>().get() == &remote_->idField)
        registry.remove<IDTextEditingController>();
    // The panels hold the models by plain pointer: they go before the
    // models do, not after (QWidget would delete them once the members
    // are gone).
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}
