#include "remote_toolbar.h"

#include "platform_images.h"
#include "recording_clock.h"
#include "remote_core_port.h"
#include "remote_toolbar_model.h"
#include "state_button.h"
#include "toolbar_state.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* kBarColor = "#2A2C2E";
const char* kHoverColor = "#45474A";
const char* kTextColor = "#C8C7CB";

QPixmap assetPicture(const QString& path, QSize size)
{
    const QString file = QStringLiteral(":/") + path;
    const qreal ratio = 2.0;
    QPixmap pm(size * ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer r(file);
        r.render(&p);
    } else {
        p.drawPixmap(pm.rect(), QPixmap(file));
    }
    p.end();
    pm.setDevicePixelRatio(ratio);
    return pm;
}

QLabel* picture(const QString& path, QSize size)
{
    auto* l = new QLabel;
    l->setFixedSize(size);
    l->setPixmap(assetPicture(path, size));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel* text(const QString& t, int px, const QString& color, bool bold = false)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 background: transparent; }")
                         .arg(color)
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A 6 px gap, the 20 x 20 icon, 4 px, the label; on a box of the hover
// colour when `hoverWidth` is not 0.
QWidget* face(const QString& label, const QString& icon, int width, const QString& labelColor, int hoverWidth)
{
    auto* w = new QWidget;
    auto* outer = new QHBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    box->setFixedSize(hoverWidth ? hoverWidth : width, 50);
    if (hoverWidth) {
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(kHoverColor)));
    }
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(4);
    col->addWidget(picture(icon, QSize(20, 20)), 0, Qt::AlignHCenter);
    col->addWidget(text(label, 12, labelColor), 0, Qt::AlignHCenter);
    col->addStretch();
    outer->addWidget(box, 0, Qt::AlignCenter);
    return w;
}

} // namespace

RemoteToolbar::RemoteToolbar(ToolbarSession session, std::shared_ptr<ToolbarState> state, std::shared_ptr<RemoteToolbarModel> model,
                             std::shared_ptr<RecordingClock> clock, std::shared_ptr<RemoteCorePort> core, QWidget* parent) :
    QWidget(parent),
    session_(std::move(session)),
    state_(std::move(state)),
    model_(std::move(model)),
    clock_(std::move(clock)),
    core_(std::move(core))
{
    ensureShellAssets();
    setObjectName(QStringLiteral("RemoteToolbar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->setSizeConstraint(QLayout::SetFixedSize);

    auto* row1 = new QHBoxLayout;
    row1->setContentsMargins(0, 0, 160, 0);
    row1->addStretch();
    auto collapseFace = [this](bool hover) {
        const bool shown = state_->show();
        const QString name = QStringLiteral("assets/") + (shown ? QStringLiteral("close") : QStringLiteral("open"))
                             + (hover ? QStringLiteral("_h") : QString()) + QStringLiteral(".png");
        return picture(name, QSize(40, 20));
    };
    auto makeCollapse = [this, collapseFace] {
        auto* b = new StateButton(40, 20, [this] { state_->switchShow(); }, QString(), collapseFace(false), collapseFace(true));
        b->setObjectName(state_->show() ? QStringLiteral("collapseClose") : QStringLiteral("collapseOpen"));
        return b;
    };
    collapse_ = makeCollapse();
    row1->addWidget(collapse_);
    col->addLayout(row1);

    row2_ = new QWidget;
    row2Layout_ = new QHBoxLayout(row2_);
    row2Layout_->setContentsMargins(0, 0, 0, 0);
    row2Layout_->setSpacing(0);
    col->addWidget(row2_, 0, Qt::AlignRight);

    showSub_ = rx::Subscription<bool>(state_->show, [this, row1, makeCollapse](bool) {
        // Rebuilt on the next turn: the tap that changed it runs inside the old button.
        QTimer::singleShot(0, this, [this, row1, makeCollapse] {
            QWidget* old = collapse_;
            collapse_ = makeCollapse();
            row1->replaceWidget(old, collapse_);
            old->deleteLater();
            rebuild();
        });
    });
    clockSub_ = rx::Subscription<QString>(clock_->dateString, [this](const QString& t) {
        if (clockLabel_)
            clockLabel_->setText(t);
    });
    styleSub_ = rx::Subscription<QString>(viewStyle_, [this](const QString&) { rebuild(); });

    // The view style as the session keeps it.
    if (core_) {
        [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core, QUuid sid) -> QCoro::Task<> {
            std::optional<QString> style;
            try {
                auto task = core->sessionGetViewStyle(sid);
                style = co_await std::move(task);
            } catch (const std::exception& e) {
                qDebug().noquote() << QStringLiteral("sessionGetViewStyle: ") + QString::fromUtf8(e.what());
            }
            if (self)
                self->viewStyle_.set(style.value_or(QString()));
        }(this, core_, session_.sessionId);
    }
    rebuild();
}

RemoteToolbar::~RemoteToolbar() = default;

void RemoteToolbar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { updateMask(); });
}

QWidget* RemoteToolbar::button(const QString& label, const QString& icon, int width, std::function<void()> tap, int hoverWidth,
                               const QString& name)
{
    auto* b = new StateButton(width, 50, std::move(tap), QString(), face(label, icon, width, QLatin1String(kTextColor), 0),
                              face(label, icon, width, QLatin1String(kTextColor), hoverWidth ? hoverWidth : width));
    b->setObjectName(name);
    return b;
}

void RemoteToolbar::rebuild()
{
    while (QLayoutItem* item = row2Layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    bar_ = nullptr;
    chatButton_ = nullptr;
    clockLabel_ = nullptr;
    row2_->setVisible(state_->show());
    if (!state_->show()) {
        updateMask();
        return;
    }
    const bool recording = session_.recording && session_.recording();
    if (recording)
        row2Layout_->addWidget(recordBanner(), 0, Qt::AlignTop);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("toolbarBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#toolbarBar { background: %1; border-radius: 5px; }").arg(QLatin1String(kBarColor)));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->setSpacing(0);

    const auto perms = session_.permissions ? session_.permissions() : QMap<QString, bool>();
    const auto codec = session_.codecFormat ? session_.codecFormat() : std::nullopt;
    const auto record = RemoteToolbarModel::recordButton(recording, perms, codec);
    if (record != RemoteToolbarModel::RecordButton::absent) {
        QWidget* r = new StateButton(
            50, 50,
            [this] {
                if (!session_.toggleRecording)
                    return;
                session_.toggleRecording();
                if (session_.recording && session_.recording())
                    clock_->start();
                else
                    stopRecordingFromButton();
                rebuild();
            },
            QString(), face(recording ? QStringLiteral("录制中") : QStringLiteral("录制"), QStringLiteral("assets/tool1.png"), 50,
                            recording ? QStringLiteral("#FFFFFF") : QLatin1String(kTextColor), 0),
            face(recording ? QStringLiteral("录制中") : QStringLiteral("录制"), QStringLiteral("assets/tool1.png"), 50,
                 recording ? QStringLiteral("#FFFFFF") : QLatin1String(kTextColor), 50));
        r->setObjectName(QStringLiteral("recordButton"));
        // Kept in place, not shown, while the codec cannot be recorded.
        if (record == RemoteToolbarModel::RecordButton::hidden) {
            auto* holder = new QWidget;
            holder->setFixedSize(50, 50);
            r->setParent(holder);
            r->hide();
            buttons->addWidget(holder);
        } else {
            buttons->addWidget(r);
        }
    }

    const int displays = session_.displayCount ? session_.displayCount() : 1;
    const bool privacy = session_.privacyMode && session_.privacyMode();
    QString monitorsOption;
    try {
        if (core_)
            monitorsOption = core_->mainGetUserDefaultOption(QStringLiteral("show_monitors_toolbar"));
    } catch (const std::exception&) {
    }
    switch (RemoteToolbarModel::monitorMenu(privacy, displays, monitorsOption)) {
    case RemoteToolbarModel::MonitorMenu::buttons:
        buttons->addWidget(monitorButtons());
        break;
    case RemoteToolbarModel::MonitorMenu::dropdown:
        buttons->addWidget(monitorDropdown());
        break;
    case RemoteToolbarModel::MonitorMenu::none:
        break;
    }

    buttons->addWidget(button(QStringLiteral("传输"), QStringLiteral("assets/tool2.png"), 50, [this] {
        if (session_.openFileTransfer)
            session_.openFileTransfer();
    }, 0, QStringLiteral("transferButton")));
    QWidget* chat = button(QStringLiteral("聊天"), QStringLiteral("assets/tool_msg1.png"), 50, [this] {
        std::optional<QPoint> pos;
        if (chatButton_ && chatButton_->isVisible())
            pos = chatButton_->mapTo(chatButton_->window(), QPoint(0, 0)) + QPoint(0, 12);
        if (session_.toggleChat)
            session_.toggleChat(pos);
    }, 0, QStringLiteral("chatButton"));
    chatButton_ = chat;
    buttons->addWidget(chat);
    buttons->addWidget(button(QStringLiteral("桌面质量"), QStringLiteral("assets/tool_number1.png"), 74, [this] {
        if (!core_)
            return;
        [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core, QUuid sid) -> QCoro::Task<> {
            try {
                auto task = core->sessionToggleQualityMonitor(sid);
                co_await std::move(task);
            } catch (const std::exception& e) {
                qDebug().noquote() << QStringLiteral("sessionToggleOption: ") + QString::fromUtf8(e.what());
            }
            if (self && self->session_.afterQualityToggle)
                self->session_.afterQualityToggle();
        }(this, core_, session_.sessionId);
    }, 0, QStringLiteral("qualityButton")));
    const bool original = RemoteToolbarModel::isOriginal(viewStyle_());
    buttons->addWidget(button(original ? QStringLiteral("原始尺寸") : QStringLiteral("适应窗口"),
                              original ? QStringLiteral("assets/tool_view.png") : QStringLiteral("assets/tool_ada.png"), 74,
                              [this] { tapViewStyle(); }, 50, QStringLiteral("viewStyleButton")));
    buttons->addWidget(button(QStringLiteral("停止"), QStringLiteral("assets/tool3.png"), 50, [this] {
        if (session_.clientClose)
            session_.clientClose();
    }, 0, QStringLiteral("stopButton")));

    auto* padded = new QWidget;
    auto* pl = new QHBoxLayout(padded);
    pl->setContentsMargins(12, 12, 12, 12);
    pl->addWidget(bar);
    row2Layout_->addWidget(padded, 0, Qt::AlignTop);
    bar_ = bar;
    QTimer::singleShot(0, this, [this] { updateMask(); });
}

QWidget* RemoteToolbar::recordBanner()
{
    auto* outer = new QWidget;
    auto* ol = new QHBoxLayout(outer);
    ol->setContentsMargins(0, 12, 0, 12);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("recordBanner"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedHeight(50);
    box->setStyleSheet(QStringLiteral("#recordBanner { background: %1; border-radius: 5px; }").arg(QLatin1String(kBarColor)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);
    auto* dot = new QWidget;
    dot->setFixedSize(6, 6);
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setStyleSheet(QStringLiteral("background: #FF0000; border-radius: 3px;"));
    row->addWidget(dot);
    row->addSpacing(5);
    clockLabel_ = text(clock_->dateString(), 14, QLatin1String(kTextColor));
    clockLabel_->setObjectName(QStringLiteral("recordClock"));
    row->addWidget(clockLabel_);
    row->addSpacing(10);
    auto* divider = new QWidget;
    divider->setFixedSize(1, 30);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(kTextColor)));
    row->addWidget(divider);
    auto* stop = new StateButton(50, 50, [this] { stopRecordingFromBanner(); }, QString(), text(QStringLiteral("停止"), 12, QLatin1String(kTextColor)));
    stop->setObjectName(QStringLiteral("bannerStop"));
    row->addWidget(stop);
    ol->addWidget(box);
    return outer;
}

QWidget* RemoteToolbar::monitorButtons()
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int n = session_.displayCount ? session_.displayCount() : 1;
    const int current = session_.currentDisplay ? session_.currentDisplay() : 0;
    for (int i = 0; i < n; ++i) {
        auto makeFace = [i, current] {
            auto* f = new QWidget;
            auto* stack = new QGridLayout(f);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->addWidget(picture(QStringLiteral("assets/screen.svg"), QSize(20, 20)), 0, 0, Qt::AlignCenter);
            stack->addWidget(text(QString::number(i + 1), 12, i == current ? QStringLiteral("#2C8CFF") : QStringLiteral("#808080"), true), 0,
                             0, Qt::AlignCenter);
            return f;
        };
        auto* b = new StateButton(50, 50, [this, i, current] {
            if (i == current || !core_)
                return;
            [](std::shared_ptr<RemoteCorePort> core, QUuid sid, int i) -> QCoro::Task<> {
                try {
                    auto task = core->sessionSwitchDisplay(sid, i);
                    co_await std::move(task);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("sessionSwitchDisplay: ") + QString::fromUtf8(e.what());
                }
            }(core_, session_.sessionId, i);
        }, QString(), makeFace(), makeFace());
        b->setObjectName(QStringLiteral("monitor%1").arg(i));
        row->addWidget(b);
    }
    return w;
}

QWidget* RemoteToolbar::monitorDropdown()
{
    const int n = session_.displayCount ? session_.displayCount() : 1;
    const int current = session_.currentDisplay ? session_.currentDisplay() : 0;
    auto makeFace = [n, current](bool hover) {
        auto* f = new QWidget;
        f->setFixedSize(78, 50);
        if (hover) {
            f->setAttribute(Qt::WA_StyledBackground);
            f->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(kHoverColor)));
        }
        auto* col = new QVBoxLayout(f);
        col->setContentsMargins(0, 8, 0, 0);
        col->setSpacing(6);
        col->addWidget(text(RemoteToolbarModel::displayCountText(current, n), 12, QLatin1String(kTextColor), true));
        col->addWidget(text(QStringLiteral("选择屏幕"), 12, QLatin1String(kTextColor)));
        col->addStretch();
        return f;
    };
    // The list opens 8 px below the button; a choice of the shown display
    // only gives the pointer back to the session.
    auto* wrapper = new QWidget;
    QPointer<QWidget> self(wrapper);
    auto open = [this, self, n, current] {
        if (!self)
            return;
        // Not modal: the session's events go on while the list is open, and
        // the list goes with the toolbar that opened it.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("monitorList"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border-radius: 4px; min-width: 70px; max-width: 70px; } QMenu::item { color: %2; "
                                           "font-size: 13px; height: 30px; padding: 0 12px; } QMenu::item:selected { background: %3; }")
                                .arg(QLatin1String(kBarColor), QLatin1String(kTextColor), QLatin1String(kHoverColor)));
        for (int i = 0; i < n; ++i)
            menu->addAction(QStringLiteral("屏幕 ") + QString::number(i + 1))->setData(i);
        connect(menu, &QMenu::triggered, this, [this, current](QAction* chosen) {
            const int value = chosen->data().isValid() ? chosen->data().toInt() : 0;
            if (session_.refreshMousePos)
                session_.refreshMousePos();
            if (value != current && core_) {
                [](std::shared_ptr<RemoteCorePort> core, QUuid sid, int i) -> QCoro::Task<> {
                    try {
                        auto task = core->sessionSwitchDisplay(sid, i);
                        co_await std::move(task);
                    } catch (const std::exception& e) {
                        qDebug().noquote() << QStringLiteral("sessionSwitchDisplay: ") + QString::fromUtf8(e.what());
                    }
                }(core_, session_.sessionId, value);
            }
        });
        menu->popup(self->mapToGlobal(QPoint(0, self->height() + 8)));
    };
    auto* l = new QHBoxLayout(wrapper);
    l->setContentsMargins(0, 0, 0, 0);
    auto* real = new StateButton(78, 50, [open] { QTimer::singleShot(0, open); }, QString(), makeFace(false), makeFace(true));
    real->setObjectName(QStringLiteral("monitorDropdown"));
    l->addWidget(real);
    return wrapper;
}

void RemoteToolbar::stopRecordingFromButton()
{
    clock_->reset();
    if (!core_)
        return;
    [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core) -> QCoro::Task<> {
        QString option, fallback;
        try {
            auto get = core->mainGetOption(QStringLiteral("video-save-directory"));
            option = co_await std::move(get);
            auto fallbackTask = core->mainDefaultVideoSaveDirectory();
            fallback = co_await std::move(fallbackTask);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("video-save-directory: ") + QString::fromUtf8(e.what());
        }
        if (self && self->session_.recordFinished)
            self->session_.recordFinished(RemoteToolbarModel::recordFolder(option, fallback));
    }(this, core_);
}

void RemoteToolbar::stopRecordingFromBanner()
{
    if (session_.toggleRecording)
        session_.toggleRecording();
    // The banner names the same folder as the button: where the core
    // really saves recordings.
    stopRecordingFromButton();
    rebuild();
}

void RemoteToolbar::tapViewStyle()
{
    const auto next = RemoteToolbarModel::nextViewStyle(viewStyle_());
    if (!next || !core_)
        return;
    viewStyle_.set(*next);
    [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core, QUuid sid, QString style) -> QCoro::Task<> {
        try {
            auto task = core->sessionSetViewStyle(sid, style);
            co_await std::move(task);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("sessionSetViewStyle: ") + QString::fromUtf8(e.what());
            co_return;
        }
        if (self && self->session_.updateViewStyle)
            self->session_.updateViewStyle();
    }(this, core_, session_.sessionId, *next);
}

void RemoteToolbar::updateMask()
{
    // Only the buttons and the bar take the pointer; the rest of the
    // toolbar's rectangle lets it through to the picture.
    adjustSize();
    QRegion region;
    if (QLayout* l = layout())
        l->activate();
    if (collapse_)
        region += QRect(collapse_->mapTo(this, QPoint(0, 0)), collapse_->size());
    if (row2_->isVisibleTo(this)) {
        for (QWidget* w : row2_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(this))
                continue;
            for (QWidget* inner : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (inner->isVisibleTo(this))
                    region += QRect(inner->mapTo(this, QPoint(0, 0)), inner->size());
        }
    }
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
    emit geometryWanted();
}
