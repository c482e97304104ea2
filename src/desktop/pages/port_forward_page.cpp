/*
 * Builds the page of one port-forward tab. It creates the tab's own FFI session, which shows its
 * dialogs on an overlay over the page, and a PortForwardPageModel that asks for the session id
 * through a weak handle. It then lays out either the header, entry row, error label and forward
 * table, or, on an RDP tab, one fixed row with "New RDP". Subscriptions keep the banner and error
 * label in step with the model, and each entry field is bound both ways to one of the model's
 * field observables. Only after all widgets exist does the session start and get registered under
 * registryTag(id). The destructor undoes this from the widgets inward and ends with the session's
 * close and its registry entry.
 */
#include "port_forward_page.h"

#include "desktop_tab_controller.h"
#include "detached_task.h"
#include "ffi.h"
#include "my_theme.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "port_forward_page_model.h"
#include "port_forward_table_model.h"
#include "shared_registry.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The arrow icon and the header's gap share this width, so the header's columns line up with the
// entry row's.
constexpr int kArrowWidth = 24;
// Fixed width of the "Add"/"Action" column, so the three stretchable columns keep equal shares.
constexpr int kActionWidth = 80;

// Read once, when the table model is built, to pick its background colour.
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

// An empty spacer in the header that stands where the entry row's arrow stands.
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
    // Rows built with a null action (the RDP row, the RDP header) have only four widgets, and
    // their three stretch columns share the freed width.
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
    tabController_(std::move(tabController))
{
    // The overlay dialogs are put into the ports before FFI::create, so the session's dialogs go
    // through this page's overlay manager.
    SessionPorts ports = sessionPortsShownIn(tabController_);
    dialogs_ = std::make_shared<OverlaySessionDialogs>(QString(), ports.dialogs);
    ports.sessionDialogs = dialogs_;
    ffi_ = FFI::create(std::move(ports));
    dialogs_->setPeerId(id_);
    setObjectName(QStringLiteral("PortForwardPage"));
    auto overlay = std::make_shared<OverlayKeyState>();
    overlay->attach(this);
    dialogs_->manager().setOverlayState(overlay);
    // Held weakly, so the model's session-id getter does not keep the session alive; once the FFI
    // is gone it yields a null QUuid.
    const std::weak_ptr<FFI> weak = ffi_;
    model_ = std::make_unique<PortForwardPageModel>(id_, isRDP_, windowServices().bindings->portForwardCore(), [weak] {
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
    // The tip's key is no text of its own: a core that does not know it
    // gets the English sentence, not the key.
    QString tipText = translate(QStringLiteral("not_close_tcp_tip"));
    // translate returns the key unchanged when it has no text for it; that equality is how the
    // missing translation is detected.
    if (tipText == QLatin1String("not_close_tcp_tip"))
        tipText = QStringLiteral("Don't close this window while you are using the tunnel");
    auto* tip = new QLabel(tipText);
    tip->setObjectName(QStringLiteral("listeningTip"));
    tip->setWordWrap(true);
    bl->addWidget(tip);
    col->addWidget(banner_);

    // The "Action" heading exists only on non-RDP pages, matching the table's action column.
    header_ = headerRow(!isRDP_);
    col->addWidget(header_);
    if (isRDP_) {
        col->addWidget(rdpRow());
        col->addStretch(1);
    } else {
        col->addWidget(entryRow());
        error_ = new QLabel;
        error_->setObjectName(QStringLiteral("forwardError"));
        error_->setTextFormat(Qt::PlainText); // the core's words
        error_->setWordWrap(true);
        error_->setContentsMargins(12, 0, 12, 6);
        error_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        error_->hide();
        col->addWidget(error_);
        // The forwards: a view over the model, rows drawn as they come into
        // view, scrolling below the fixed header and entry row.
        tableModel_ = new PortForwardTableModel(*model_, QColor(darkTheme() ? QStringLiteral("#1E1E1E") : QStringLiteral("#F2F2F2")), this);
        table_ = new QTableView;
        table_->setObjectName(QStringLiteral("forwardTable"));
        table_->setModel(tableModel_);
        table_->horizontalHeader()->hide();
        table_->verticalHeader()->hide();
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_->verticalHeader()->setDefaultSectionSize(32);
        table_->horizontalHeader()->setStretchLastSection(true);
        table_->setShowGrid(false);
        table_->setFrameShape(QFrame::NoFrame);
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setFocusPolicy(Qt::NoFocus);
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_->setMouseTracking(true);
        tableViewport_ = table_->viewport();
        tableViewport_->installEventFilter(this);
        connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
            // Ignores clicks outside the "×" column and rows past the model's current end, such as
            // a stale index after a removal.
            if (index.column() != PortForwardTableModel::ActionColumn || index.row() >= tableModel_->rowCount())
                return;
            const int localPort = tableModel_->forwardAt(index.row()).localPort;
            runDetached(model_->remove(localPort), "remove port forward");
        });
        col->addWidget(table_, 1);
        header_->installEventFilter(this);
    }
    // localPort_ is set only by entryRow, so RDP pages skip the tab order.
    if (localPort_) {
        // Across the entry row in reading order, "Add" last.
        setTabOrder(localPort_, remoteHost_);
        setTabOrder(remoteHost_, remotePort_);
        setTabOrder(remotePort_, add_);
    }

    // Set once here because the subscriptions below fire only on later changes.
    banner_->setVisible(model_->bannerVisible());
    pfsSub_ = rx::Subscription<std::vector<PortForward>>(model_->pfs, [this](const std::vector<PortForward>&) {
        banner_->setVisible(model_->bannerVisible());
    });
    // Idle forwards come from the session's model and are copied into the page model, which
    // decides whether the banner shows.
    idleSub_ = rx::Subscription<QMap<int, QString>>(ffi_->ffiModel->idleForwards, [this](const QMap<int, QString>& idle) {
        model_->setIdleForwards(idle);
        banner_->setVisible(model_->bannerVisible());
    });
    errorSub_ = rx::Subscription<QString>(model_->error, [this](const QString& e) {
        // RDP pages have no error label.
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
    // A failed start is only logged; the page stays up and is still registered below.
    try {
        ffi_->start(id_, args);
    } catch (const std::exception& e) {
        qDebug().noquote() << "port forward session: " + QString::fromUtf8(e.what());
    }
    // The destructor removes this entry only while it still points at this page's session.
    rx::SharedRegistry::instance().put<FFI>(ffi_, registryTag(id_));
    qDebug().noquote() << "Port forward page init success with id " + id_;
    if (!isRDP_)
        runDetached(model_->refreshTunnelConfig(), "refreshTunnelConfig");
    // Lets the tab controller react to the new page as selected, such as retitling the window.
    if (tabController_ && tabController_->onSelected)
        tabController_->onSelected(id_);
}

PortForwardPage::~PortForwardPage()
{
    // The subscriptions go first, so no callback reaches the banner or error label while they are
    // torn down.
    pfsSub_.reset();
    idleSub_.reset();
    errorSub_.reset();
    // The table's model listens to the page's model.
    delete table_;
    table_ = nullptr;
    tableViewport_ = nullptr;
    // The table model is deleted after the view that shows it, and before the page model it
    // listens to.
    delete tableModel_;
    // The field subscriptions hold the model's observables, so they must go before model_.
    fieldSubs_.clear();
    model_.reset();
    runDetached(ffi_->close(), "close port forward");
    dialogs_->dismissAll();
    auto& registry = rx::SharedRegistry::instance();
    // Another page for the same peer may have replaced the entry; that page's entry is left in
    // place.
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
    // textEdited fires only for user edits. A port edit that filterPortEdit changes is overwritten
    // with the kept text.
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
    // Writes back only when the text differs. Otherwise the setText would trigger textChanged,
    // which sets the value again.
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
    // The button click starts the model's add as a detached coroutine.
    connect(add_, &QPushButton::clicked, this, [this] { runDetached([](PortForwardPageModel* m) -> QCoro::Task<> { co_await m->add(); }(model_.get()), "add port forward"); });
    QWidget* r = row(localPort_, arrowIcon(), remoteHost_, remotePort_, add_);
    r->setObjectName(QStringLiteral("forwardEntry"));
    // Focusing the page puts the cursor in the local-port field.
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

void PortForwardPage::alignColumns()
{
    // RDP pages have no table.
    if (!table_ || !header_ || !header_->layout())
        return;
    // The table's columns meet half-way between the header's cells, so each
    // value stands under its heading.
    QLayout* l = header_->layout();
    std::vector<QRect> cells;
    for (int i = 0; i < l->count(); ++i) {
        if (QWidget* w = l->itemAt(i)->widget())
            cells.push_back(w->geometry());
    }
    // The loop below reads ColumnCount header widgets.
    if (cells.size() < size_t(PortForwardTableModel::ColumnCount))
        return;
    int left = 0;
    // Each boundary is the midpoint of the gap between two header widgets. If cell 0 ends at x=100
    // and cell 1 starts at x=109, column 0 gets width 104 and the next column starts at 104. The
    // last column is not set: the table stretches it. std::max keeps widths at least 1 while the
    // header's geometries are still empty.
    for (int c = 0; c + 1 < PortForwardTableModel::ColumnCount; ++c) {
        const int boundary = (cells[size_t(c)].right() + cells[size_t(c) + 1].left()) / 2;
        table_->setColumnWidth(c, std::max(1, boundary - left));
        left = boundary;
    }
}

bool PortForwardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        QTimer::singleShot(0, this, [this] { alignColumns(); });
    // The "×" of a row looks pressable under the pointer.
    if (table_ && watched == tableViewport_ && event->type() == QEvent::MouseMove) {
        const QModelIndex at = table_->indexAt(static_cast<QMouseEvent*>(event)->pos());
        table_->viewport()->setCursor(at.isValid() && at.column() == PortForwardTableModel::ActionColumn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::eventFilter(watched, event);
}
