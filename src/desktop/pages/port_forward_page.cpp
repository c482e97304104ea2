#include "port_forward_page.h"

#include "bridge_port_forward_core_port.h"
#include "desktop_tab_controller.h"
#include "detached_task.h"
#include "ffi.h"
#include "my_theme.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "port_forward_page_model.h"
#include "shared_registry.h"
#include "translation_and_options.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kArrowWidth = 24;
constexpr int kActionWidth = 80;

bool darkTheme()
{
    return MyTheme::appliedMode() == ThemeMode::dark;
}

QLabel* arrowIcon()
{
    auto* arrow = new QLabel;
    arrow->setFixedWidth(kArrowWidth);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ArrowForward).pixmap(16, 16));
    return arrow;
}

QWidget* gap()
{
    auto* g = new QWidget;
    g->setFixedWidth(kArrowWidth);
    return g;
}

QLabel* cell(const QString& text, bool bold = false)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText); // hosts come from the peer's record
    l->setAlignment(Qt::AlignCenter);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Three equal columns around the arrow, then the narrow action column.
QWidget* row(QWidget* local, QWidget* arrow, QWidget* host, QWidget* port, QWidget* action)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(8, 6, 8, 6);
    l->setSpacing(8);
    l->addWidget(local, 1);
    l->addWidget(arrow);
    l->addWidget(host, 1);
    l->addWidget(port, 1);
    if (action) {
        action->setFixedWidth(kActionWidth);
        l->addWidget(action);
    }
    return w;
}

} // namespace

PortForwardPage::PortForwardPage(QString id, std::optional<QString> password, std::optional<bool> forceRelay, bool isRDP,
                                 std::shared_ptr<DesktopTabController> tabController, QWidget* parent) :
    QWidget(parent),
    id_(std::move(id)),
    isRDP_(isRDP),
    tabController_(std::move(tabController)),
    ffi_(FFI::create()),
    dialogs_(std::make_shared<OverlaySessionDialogs>())
{
    dialogs_->setPeerId(id_);
    setObjectName(QStringLiteral("PortForwardPage"));
    auto overlay = std::make_shared<OverlayKeyState>();
    overlay->attach(this);
    dialogs_->manager().setOverlayState(overlay);
    ffi_->setDialogManager(dialogs_);
    const std::weak_ptr<FFI> weak = ffi_;
    model_ = std::make_unique<PortForwardPageModel>(id_, isRDP_, std::make_shared<BridgePortForwardCorePort>(), [weak] {
        const auto ffi = weak.lock();
        return ffi ? ffi->sessionId : QUuid();
    });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    banner_ = new QFrame;
    banner_->setObjectName(QStringLiteral("listeningBanner"));
    banner_->setStyleSheet(QStringLiteral("#listeningBanner { background: #2E7D32; } #listeningBanner QLabel { color: white; }"));
    auto* bl = new QVBoxLayout(banner_);
    bl->setContentsMargins(12, 8, 12, 8);
    bl->setSpacing(2);
    auto* listening = new QLabel(translate(QStringLiteral("Listening ...")));
    QFont lf = listening->font();
    lf.setBold(true);
    listening->setFont(lf);
    bl->addWidget(listening);
    auto* tip = new QLabel(translate(QStringLiteral("not_close_tcp_tip")));
    tip->setWordWrap(true);
    bl->addWidget(tip);
    col->addWidget(banner_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* table = new QWidget;
    auto* tl = new QVBoxLayout(table);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(headerRow(!isRDP_));
    if (isRDP_) {
        tl->addWidget(rdpRow());
    } else {
        tl->addWidget(entryRow());
        error_ = new QLabel;
        error_->setObjectName(QStringLiteral("forwardError"));
        error_->setTextFormat(Qt::PlainText); // the core's words
        error_->setWordWrap(true);
        error_->setContentsMargins(12, 0, 12, 6);
        error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        error_->hide();
        tl->addWidget(error_);
        auto* rowsBox = new QWidget;
        rows_ = new QVBoxLayout(rowsBox);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        tl->addWidget(rowsBox);
    }
    tl->addStretch(1);
    scroll->setWidget(table);
    col->addWidget(scroll, 1);
    if (localPort_) {
        // Across the entry row in reading order, "Add" last.
        setTabOrder(localPort_, remoteHost_);
        setTabOrder(remoteHost_, remotePort_);
        setTabOrder(remotePort_, add_);
    }

    banner_->setVisible(model_->bannerVisible());
    pfsSub_ = rx::Subscription<std::vector<PortForward>>(model_->pfs, [this](const std::vector<PortForward>& forwards) {
        banner_->setVisible(model_->bannerVisible());
        rebuildRows(forwards);
    });
    errorSub_ = rx::Subscription<QString>(model_->error, [this](const QString& e) {
        if (!error_)
            return;
        error_->setText(translate(e));
        error_->setVisible(!e.isEmpty());
    });

    FFI::StartArgs args;
    args.isPortForward = true;
    args.password = password;
    args.forceRelay = forceRelay;
    args.isRdp = isRDP_;
    try {
        ffi_->start(id_, args);
    } catch (const std::exception& e) {
        qDebug().noquote() << "port forward session: " + QString::fromUtf8(e.what());
    }
    rx::SharedRegistry::instance().put<FFI>(ffi_, registryTag(id_));
    qDebug().noquote() << "Port forward page init success with id " + id_;
    if (!isRDP_)
        runDetached(model_->refreshTunnelConfig(), "refreshTunnelConfig");
    if (tabController_ && tabController_->onSelected)
        tabController_->onSelected(id_);
}

PortForwardPage::~PortForwardPage()
{
    pfsSub_.reset();
    errorSub_.reset();
    fieldSubs_.clear();
    model_.reset();
    runDetached(ffi_->close(), "close port forward");
    dialogs_->dismissAll();
    auto& registry = rx::SharedRegistry::instance();
    if (registry.find<FFI>(registryTag(id_)) == ffi_)
        registry.remove<FFI>(registryTag(id_));
}

QWidget* PortForwardPage::headerRow(bool withAction)
{
    QWidget* r = row(cell(translate(QStringLiteral("Local Port")), true), gap(), cell(translate(QStringLiteral("Remote Host")), true),
                     cell(translate(QStringLiteral("Remote Port")), true), withAction ? cell(translate(QStringLiteral("Action")), true) : nullptr);
    r->setObjectName(QStringLiteral("forwardHeader"));
    return r;
}

void PortForwardPage::bindField(QLineEdit* field, rx::Observable<QString>& value, bool port)
{
    connect(field, &QLineEdit::textEdited, this, [field, port](const QString& text) {
        if (!port)
            return;
        const QString kept = PortForwardPageModel::filterPortEdit(text);
        if (kept != text)
            field->setText(kept);
    });
    // The field's text as it is now: a filtered edit empties the field
    // before the change that it undid has been announced.
    connect(field, &QLineEdit::textChanged, this, [field, &value](const QString&) { value.set(field->text()); });
    fieldSubs_.emplace_back(value, [field](const QString& text) {
        if (field->text() != text)
            field->setText(text);
    });
}

QWidget* PortForwardPage::entryRow()
{
    localPort_ = new QLineEdit;
    localPort_->setObjectName(QStringLiteral("localPortField"));
    remoteHost_ = new QLineEdit;
    remoteHost_->setObjectName(QStringLiteral("remoteHostField"));
    remoteHost_->setPlaceholderText(QStringLiteral("localhost"));
    remotePort_ = new QLineEdit;
    remotePort_->setObjectName(QStringLiteral("remotePortField"));
    // Framed: the theme's field colour is that of the page behind it.
    for (QLineEdit* f : {localPort_, remoteHost_, remotePort_})
        f->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #C8C8C8; border-radius: 4px; padding: 4px 6px; background: white; }"));
    bindField(localPort_, model_->localPortField, true);
    bindField(remoteHost_, model_->remoteHostField, false);
    bindField(remotePort_, model_->remotePortField, true);
    add_ = new QPushButton(translate(QStringLiteral("Add")));
    add_->setObjectName(QStringLiteral("addForward"));
    add_->setProperty("elevated", true);
    connect(add_, &QPushButton::clicked, this, [this] { runDetached([](PortForwardPageModel* m) -> QCoro::Task<> { co_await m->add(); }(model_.get()), "add port forward"); });
    QWidget* r = row(localPort_, arrowIcon(), remoteHost_, remotePort_, add_);
    r->setObjectName(QStringLiteral("forwardEntry"));
    setFocusProxy(localPort_);
    return r;
}

QWidget* PortForwardPage::rdpRow()
{
    auto* rdp = new QPushButton(translate(QStringLiteral("New RDP")));
    rdp->setObjectName(QStringLiteral("newRdp"));
    rdp->setProperty("elevated", true);
    connect(rdp, &QPushButton::clicked, this, [this] { runDetached(model_->newRdp(), "sessionNewRdp"); });
    QWidget* r = row(rdp, arrowIcon(), cell(QStringLiteral("localhost")), cell(QStringLiteral("RDP")), nullptr);
    r->setObjectName(QStringLiteral("rdpRow"));
    return r;
}

void PortForwardPage::rebuildRows(const std::vector<PortForward>& forwards)
{
    if (!rows_)
        return;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QString shade = darkTheme() ? QStringLiteral("#1E1E1E") : QStringLiteral("#F2F2F2");
    for (size_t i = 0; i < forwards.size(); ++i) {
        const PortForward& f = forwards[i];
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeForward"));
        remove->setText(QStringLiteral("×"));
        remove->setToolTip(translate(QStringLiteral("Remove")));
        remove->setAutoRaise(true);
        const int localPort = f.localPort;
        connect(remove, &QToolButton::clicked, this, [this, localPort] { runDetached(model_->remove(localPort), "remove port forward"); });
        auto* actionBox = new QWidget;
        auto* al = new QHBoxLayout(actionBox);
        al->setContentsMargins(0, 0, 0, 0);
        al->addWidget(remove, 0, Qt::AlignCenter);
        QWidget* r = row(cell(QString::number(f.localPort)), gap(), cell(f.remoteHost), cell(QString::number(f.remotePort)), actionBox);
        r->setObjectName(QStringLiteral("forwardRow"));
        // The first, third, ... rows are shaded.
        if (i % 2 == 0) {
            r->setAutoFillBackground(true);
            QPalette pal = r->palette();
            pal.setColor(QPalette::Window, QColor(shade));
            r->setPalette(pal);
        }
        rows_->addWidget(r);
    }
}
