/*
 * A floating session toolbar: a collapse tab on top and, below it, an optional recording banner
 * beside a rounded bar of buttons. The bar holds record, per-display buttons or a display
 * dropdown, transfer, chat, quality, view style and stop. currentLook gathers everything the bar
 * depends on into a Look, and refresh applies it only when it differs from the last one shown,
 * touching each widget only where its value changed. Taps call into the session port or start
 * detached coroutines on the core port; each coroutine checks a QPointer before touching the
 * toolbar again. After each refresh or show, a mask covering only the visible parts is scheduled
 * for the next event-loop turn, followed by geometryWanted.
 */
#include "remote_toolbar.h"

#include "asset_picture.h"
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
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Colours shared by the bar, the banner, the labels and the display list's style sheet.
const char* kBarColor = "#2A2C2E";
const char* kHoverColor = "#45474A";
const char* kTextColor = "#C8C7CB";

// The toolbar's colours are its widgets' own palettes and fonts, and its
// rounded boxes paint themselves, rather than a style sheet per widget: Qt
// polishes a widget with a style sheet of its own, and everything under it,
// again each time the widget or one of its ancestors moves to a new parent,
// and a session window's toolbar is put together from the inside out and
// then placed in its page, its tab and its window.

// A box of one colour with rounded corners.
class RoundedBox : public QWidget {
public:
    RoundedBox(const QColor& color, qreal radius) :
        color_(color), radius_(radius) { }

protected:
    // Fills the whole widget rectangle with antialiasing and no outline, using the same corner
    // radius in both directions.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor color_;
    qreal radius_;
};

// A plain box of one colour.
void fill(QWidget* w, const QColor& color)
{
    // The box is painted from the palette's Window role because auto-fill is turned on.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void setColor(QLabel* l, const QString& color, int px, bool bold = false)
{
    const QColor c(color);
    // Palette and font are set only when they differ, so a refresh that repeats the same colour
    // and size causes no palette or font change on the label.
    if (l->palette().color(QPalette::WindowText) != c) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    }
    QFont f = l->font();
    if (f.pixelSize() != px || f.bold() != bold) {
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
    }
}

// The toolbar's icons are resources.
QPixmap toolbarIcon(const QString& path, QSize size, const QWidget* shownIn)
{
    // One overload takes the device pixel ratio from the widget the pixmap will be shown in. The
    // other takes an explicit ratio, which drawIconsAhead uses.
    return assetPicture(QStringLiteral(":/") + path, size, shownIn);
}

QPixmap toolbarIcon(const QString& path, QSize size, qreal ratio)
{
    return assetPicture(QStringLiteral(":/") + path, size, ratio);
}

QLabel* picture(const QString& path, QSize size)
{
    auto* l = new QLabel;
    l->setFixedSize(size);
    l->setPixmap(toolbarIcon(path, size, l));
    // Icons and texts let mouse events through, so a press on them reaches the button that holds
    // them.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel* text(const QString& t, int px, const QString& color, bool bold = false)
{
    auto* l = new QLabel(t);
    // Plain text, so a label is never read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    setColor(l, color, px, bold);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A 6 px gap, the 20 x 20 icon, 4 px, the label; on a box of the hover
// colour when `hoverWidth` is not 0.
QWidget* face(const QString& label, const QString& icon, int width, const QString& labelColor, int hoverWidth,
              RemoteToolbar::Face* parts)
{
    auto* w = new QWidget;
    auto* outer = new QHBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    // The normal face is built with hoverWidth 0, so its box is `width` wide and unfilled.
    // makeButton gives the hover face a nonzero hoverWidth, so that box is always filled. For
    // example, transfer passes width 50 and hoverWidth 0, so its hover box is 50 wide.
    box->setFixedSize(hoverWidth ? hoverWidth : width, 50);
    if (hoverWidth)
        fill(box, QColor(QLatin1String(kHoverColor)));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(4);
    parts->icon = picture(icon, QSize(20, 20));
    // The "asset" property records the loaded path so that setIcon can skip reloading the same
    // icon.
    parts->icon->setProperty("asset", icon);
    col->addWidget(parts->icon, 0, Qt::AlignHCenter);
    parts->label = text(label, 12, labelColor);
    col->addWidget(parts->label, 0, Qt::AlignHCenter);
    col->addStretch();
    outer->addWidget(box, 0, Qt::AlignCenter);
    return w;
}

void setText(QLabel* l, const QString& t)
{
    if (l->text() != t)
        l->setText(t);
}

void setIcon(QLabel* l, const QString& path)
{
    if (l->property("asset").toString() == path)
        return;
    l->setProperty("asset", path);
    // A new icon is loaded at the label's current size and at the pixel ratio of the label it is
    // shown in.
    l->setPixmap(toolbarIcon(path, l->size(), l));
}

void setLook(RemoteToolbar::Button& b, const QString& label, const QString& icon, const QString& color)
{
    // Both faces are updated, so the normal and hover looks stay the same apart from the hover
    // box.
    for (RemoteToolbar::Face& f : b.faces) {
        setText(f.label, label);
        setColor(f.label, color, 12);
        setIcon(f.icon, icon);
    }
}

// Shown or hidden only when that changes, so that nothing is laid out
// again for naught.
void setShown(QWidget* w, bool shown)
{
    // isHidden() equals shown only when the state must change. For example, a hidden widget that
    // should be shown gives true == true and is made visible; a visible one gives false == true
    // and is left alone.
    if (w->isHidden() == shown)
        w->setVisible(shown);
}

// Logs a failure instead of throwing. Callers discard the returned task.
QCoro::Task<> switchDisplay(std::shared_ptr<RemoteCorePort> core, QUuid sid, int i)
{
    try {
        auto task = core->sessionSwitchDisplay(sid, i);
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("sessionSwitchDisplay: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

RemoteToolbar::RemoteToolbar(std::shared_ptr<ToolbarSessionPort> session, std::shared_ptr<ToolbarState> state, std::shared_ptr<RemoteToolbarModel> model,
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
    // With SetFixedSize the toolbar's size follows its layout's size hint, so showing or hiding
    // rows resizes the toolbar itself.
    col->setSizeConstraint(QLayout::SetFixedSize);

    auto* row1 = new QHBoxLayout;
    // The stretch pushes the collapse tab right, and the 160 px right margin insets it from the
    // toolbar's right edge.
    row1->setContentsMargins(0, 0, 160, 0);
    row1->addStretch();
    // Both collapse faces start as close.png; refresh then sets the real normal and _h hover icons
    // for the shown or collapsed state.
    for (int i = 0; i < 2; ++i)
        collapseFaces_[i] = picture(QStringLiteral("assets/close.png"), QSize(40, 20));
    collapse_ = new StateButton(
        40, 20, [this] { state_->switchShow(); }, QString(), collapseFaces_[0], collapseFaces_[1]);
    row1->addWidget(collapse_);
    col->addLayout(row1);

    row2_ = new QWidget;
    auto* row2 = new QHBoxLayout(row2_);
    row2->setContentsMargins(0, 0, 0, 0);
    row2->setSpacing(0);
    banner_ = makeRecordBanner();
    row2->addWidget(banner_, 0, Qt::AlignTop);

    bar_ = new RoundedBox(QColor(QLatin1String(kBarColor)), 5);
    bar_->setObjectName(QStringLiteral("toolbarBar"));
    auto* buttons = new QHBoxLayout(bar_);
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->setSpacing(0);

    // The record button sits in a holder of its size, so that it can be
    // kept in place without being shown.
    recordHolder_ = new QWidget;
    recordHolder_->setFixedSize(50, 50);
    record_ = makeButton(
        QStringLiteral("录制"), QStringLiteral("assets/tool1.png"), 50, [this] { tapRecord(); }, 50,
        QStringLiteral("recordButton"));
    // The holder, not the button, is in the layout. Hiding the button while the holder stays shown
    // therefore leaves an empty 50 x 50 slot, and refresh chooses between these cases.
    record_.button->setParent(recordHolder_);
    buttons->addWidget(recordHolder_);

    monitorRow_ = new QWidget;
    auto* monitorLayout = new QHBoxLayout(monitorRow_);
    monitorLayout->setContentsMargins(0, 0, 0, 0);
    monitorLayout->setSpacing(0);
    buttons->addWidget(monitorRow_);
    // The dropdown starts hidden; refresh shows either monitorRow_ or the dropdown according to
    // the monitor-menu mode.
    dropdown_ = makeMonitorDropdown();
    buttons->addWidget(dropdown_);

    buttons->addWidget(makeButton(
                           QStringLiteral("传输"), QStringLiteral("assets/tool2.png"), 50, [this] {
                               session_->openFileTransfer();
                           },
                           0, QStringLiteral("transferButton"))
                           .button);
    chat_ = makeButton(
        QStringLiteral("聊天"), QStringLiteral("assets/tool_msg1.png"), 50, [this] {
            // The chat position is the button's top-left in window coordinates, moved 12 px down.
            // It is left empty when the button is not visible, for example while the bar is
            // collapsed.
            std::optional<QPoint> pos;
            StateButton* b = chat_.button;
            if (b->isVisible())
                pos = b->mapTo(b->window(), QPoint(0, 0)) + QPoint(0, 12);
            session_->toggleChat(pos);
        },
        0, QStringLiteral("chatButton"));
    buttons->addWidget(chat_.button);
    buttons->addWidget(makeButton(
                           QStringLiteral("桌面质量"), QStringLiteral("assets/tool_number1.png"), 74, [this] {
                               // The quality toggle does nothing without a core port.
                               if (!core_)
                                   return;
                               // Everything the coroutine needs is passed as parameters, which are
                               // copied into the coroutine frame, rather than captured by a lambda
                               // object that is destroyed when this statement ends.
                               [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core, QUuid sid) -> QCoro::Task<> {
                                   try {
                                       auto task = core->sessionToggleQualityMonitor(sid);
                                       co_await std::move(task);
                                   } catch (const std::exception& e) {
                                       qDebug().noquote() << QStringLiteral("sessionToggleOption: ") + QString::fromUtf8(e.what());
                                   }
                                   // The toolbar can be gone by the time the core answers, hence
                                   // the check. afterQualityToggle runs even when the toggle
                                   // threw.
                                   if (self)
                                       self->session_->afterQualityToggle();
                               }(this, core_, session_->sessionId());
                           },
                           0, QStringLiteral("qualityButton"))
                           .button);
    viewStyleButton_ = makeButton(
        QStringLiteral("适应窗口"), QStringLiteral("assets/tool_ada.png"), 74, [this] { tapViewStyle(); }, 50,
        QStringLiteral("viewStyleButton"));
    buttons->addWidget(viewStyleButton_.button);
    buttons->addWidget(makeButton(
                           QStringLiteral("停止"), QStringLiteral("assets/tool3.png"), 50, [this] {
                               session_->clientClose();
                           },
                           0, QStringLiteral("stopButton"))
                           .button);

    auto* padded = new QWidget;
    auto* pl = new QHBoxLayout(padded);
    // 12 px of padding on every side of the bar; the banner's 12 px vertical margins match it, so
    // the two line up.
    pl->setContentsMargins(12, 12, 12, 12);
    pl->addWidget(bar_);
    row2->addWidget(padded, 0, Qt::AlignTop);
    col->addWidget(row2_, 0, Qt::AlignRight);

    // A tap that changes what the bar shows runs inside one of its buttons;
    // the buttons stay, so the change can take effect at once.
    showSub_ = rx::Subscription<bool>(state_->show, [this](bool) { refresh(); });
    // The banner clock follows the recording clock's date string. clockLabel_ already exists,
    // because makeRecordBanner ran earlier in this constructor.
    clockSub_ = rx::Subscription<QString>(clock_->dateString, [this](const QString& t) { setText(clockLabel_, t); });
    styleSub_ = rx::Subscription<QString>(viewStyle_, [this](const QString&) { refresh(); });

    // The view style arrives asynchronously. refresh runs now with whatever viewStyle_ holds, and
    // styleSub_ refreshes again once the core answers.
    readViewStyle();
    refresh();
}

void RemoteToolbar::drawIconsAhead(qreal ratio)
{
    ensureShellAssets();
    // The collapse faces at 40 x 20, both open and closed, each with its hover variant. The loop
    // below covers every 20 x 20 button icon and the display-button screen icon.
    for (const char* name : {"close", "close_h", "open", "open_h"})
        (void)toolbarIcon(QStringLiteral("assets/%1.png").arg(QLatin1String(name)), QSize(40, 20), ratio);
    for (const char* name : {"tool1.png", "tool2.png", "tool_msg1.png", "tool_number1.png", "tool_ada.png", "tool_view.png",
                             "tool3.png", "screen.svg"})
        (void)toolbarIcon(QStringLiteral("assets/") + QLatin1String(name), QSize(20, 20), ratio);
}

void RemoteToolbar::readViewStyle()
{
    // The view style as the session keeps it.
    if (core_) {
        // If the core call throws, style stays empty and viewStyle_ is set to an empty string.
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
        }(this, core_, session_->sessionId());
    }
}

RemoteToolbar::~RemoteToolbar() = default;

void RemoteToolbar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The mask is recomputed whenever the toolbar is shown.
    scheduleMask();
}

RemoteToolbar::Button RemoteToolbar::makeButton(const QString& label, const QString& icon, int width, std::function<void()> tap,
                                                int hoverWidth, const QString& name)
{
    // faces[0] is the normal face and faces[1] the hover face. The Button keeps the label and icon
    // of each so that setLook can restyle both.
    Button b;
    QWidget* normal = face(label, icon, width, QLatin1String(kTextColor), 0, &b.faces[0]);
    QWidget* hover = face(label, icon, width, QLatin1String(kTextColor), hoverWidth ? hoverWidth : width, &b.faces[1]);
    b.button = new StateButton(width, 50, std::move(tap), QString(), normal, hover);
    b.button->setObjectName(name);
    return b;
}

RemoteToolbar::Look RemoteToolbar::currentLook() const
{
    Look look;
    look.show = state_->show();
    look.recording = session_->recording();
    const auto perms = session_->permissions();
    const auto codec = session_->codecFormat();
    // The record state is kept as an int and turned back into RemoteToolbarModel::RecordButton in
    // refresh.
    look.record = int(RemoteToolbarModel::recordButton(look.recording, perms, codec));
    look.displays = session_->displayCount();
    look.current = session_->currentDisplay();
    const bool privacy = session_->privacyMode();
    QString monitorsOption;
    // Asked only where a menu can be shown at all.
    if (core_ && !privacy && look.displays > 1) {
        try {
            monitorsOption = core_->mainGetUserDefaultOption(QStringLiteral("show_monitors_toolbar"));
        } catch (const std::exception&) {
        }
    }
    look.monitorMenu = int(RemoteToolbarModel::monitorMenu(privacy, look.displays, monitorsOption));
    look.viewStyle = viewStyle_();
    return look;
}

void RemoteToolbar::refresh()
{
    const Look look = currentLook();
    // Repeated notifications that change nothing return here without touching any widget.
    if (shown_ && *shown_ == look)
        return;
    shown_ = look;

    // A shown bar uses assets/close.png with close_h.png for hover; a collapsed bar uses open.png
    // with open_h.png.
    const QString collapse = QStringLiteral("assets/") + (look.show ? QStringLiteral("close") : QStringLiteral("open"));
    setIcon(collapseFaces_[0], collapse + QStringLiteral(".png"));
    setIcon(collapseFaces_[1], collapse + QStringLiteral("_h.png"));
    collapse_->setObjectName(look.show ? QStringLiteral("collapseClose") : QStringLiteral("collapseOpen"));
    setShown(row2_, look.show);

    setShown(banner_, look.recording);
    // The clock text is also set here, besides by clockSub_, so it is current when the banner
    // appears.
    setText(clockLabel_, clock_->dateString());

    using RecordButton = RemoteToolbarModel::RecordButton;
    // Three cases: absent hides the holder; shown shows the holder and the button; any other value
    // keeps the holder but hides the button, leaving a blank 50 px slot.
    setShown(recordHolder_, RecordButton(look.record) != RecordButton::absent);
    setShown(record_.button, RecordButton(look.record) == RecordButton::shown);
    // While recording, the label reads 录制中 in white; the icon stays the same.
    setLook(record_, look.recording ? QStringLiteral("录制中") : QStringLiteral("录制"), QStringLiteral("assets/tool1.png"),
            look.recording ? QStringLiteral("#FFFFFF") : QLatin1String(kTextColor));

    using MonitorMenu = RemoteToolbarModel::MonitorMenu;
    const bool row = MonitorMenu(look.monitorMenu) == MonitorMenu::buttons;
    // One button per display the peer ever had; those beyond the current
    // count are hidden, not deleted.
    if (row) {
        // Buttons are only ever added, and only in buttons mode. For example, if the display count
        // goes 2, 3, 1, a third button is made at 3, and at 1 the buttons at indexes 1 and 2 are
        // hidden while all three are kept.
        while (monitors_.size() < look.displays) {
            StateButton* b = makeMonitorButton(int(monitors_.size()));
            monitorRow_->layout()->addWidget(b);
            monitors_ << b;
        }
    }
    for (int i = 0; i < monitors_.size(); ++i) {
        setShown(monitors_[i], i < look.displays);
        // The current display's number is blue (#2C8CFF) and the others grey, on both faces.
        // monitorNumbers_[i] matches monitors_[i] because both are appended in the same order.
        for (QLabel* number : monitorNumbers_[i])
            setColor(number, i == look.current ? QStringLiteral("#2C8CFF") : QStringLiteral("#808080"), 12, true);
    }
    setShown(monitorRow_, row);
    setShown(dropdown_, MonitorMenu(look.monitorMenu) == MonitorMenu::dropdown);
    for (QLabel* count : dropdownCounts_)
        setText(count, RemoteToolbarModel::displayCountText(look.current, look.displays));

    // An original view style shows 原始尺寸 with tool_view.png; anything else shows 适应窗口 with
    // tool_ada.png.
    const bool original = RemoteToolbarModel::isOriginal(look.viewStyle);
    setLook(viewStyleButton_, original ? QStringLiteral("原始尺寸") : QStringLiteral("适应窗口"),
            original ? QStringLiteral("assets/tool_view.png") : QStringLiteral("assets/tool_ada.png"), QLatin1String(kTextColor));
    scheduleMask();
}

QWidget* RemoteToolbar::makeRecordBanner()
{
    auto* outer = new QWidget;
    auto* ol = new QHBoxLayout(outer);
    // Starts hidden; refresh shows it only while recording.
    ol->setContentsMargins(0, 12, 0, 12);
    auto* box = new RoundedBox(QColor(QLatin1String(kBarColor)), 5);
    box->setObjectName(QStringLiteral("recordBanner"));
    box->setFixedHeight(50);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);
    // A 6 x 6 box with radius 3 draws a red circle.
    auto* dot = new RoundedBox(QColor(0xFF, 0, 0), 3);
    dot->setFixedSize(6, 6);
    row->addWidget(dot);
    row->addSpacing(5);
    // clockLabel_ is created here and must exist before the constructor subscribes clockSub_ and
    // calls refresh.
    clockLabel_ = text(clock_->dateString(), 14, QLatin1String(kTextColor));
    clockLabel_->setObjectName(QStringLiteral("recordClock"));
    row->addWidget(clockLabel_);
    row->addSpacing(10);
    auto* divider = new QWidget;
    divider->setFixedSize(1, 30);
    fill(divider, QColor(QLatin1String(kTextColor)));
    row->addWidget(divider);
    auto* stop = new StateButton(
        50, 50, [this] { stopRecordingFromBanner(); }, QString(), text(QStringLiteral("停止"), 12, QLatin1String(kTextColor)));
    stop->setObjectName(QStringLiteral("bannerStop"));
    row->addWidget(stop);
    ol->addWidget(box);
    outer->hide();
    return outer;
}

StateButton* RemoteToolbar::makeMonitorButton(int index)
{
    std::array<QLabel*, 2> numbers {};
    // The screen icon and the number share one grid cell, so the number sits on top of the icon.
    // The number is index + 1, so index 0 shows "1".
    auto makeFace = [index](QLabel** number) {
        auto* f = new QWidget;
        auto* stack = new QGridLayout(f);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(picture(QStringLiteral("assets/screen.svg"), QSize(20, 20)), 0, 0, Qt::AlignCenter);
        *number = text(QString::number(index + 1), 12, QStringLiteral("#808080"), true);
        stack->addWidget(*number, 0, 0, Qt::AlignCenter);
        return f;
    };
    QWidget* normal = makeFace(&numbers[0]);
    QWidget* hover = makeFace(&numbers[1]);
    auto* b = new StateButton(
        50, 50, [this, index] { tapMonitor(index); }, QString(), normal, hover);
    b->setObjectName(QStringLiteral("monitor%1").arg(index));
    monitorNumbers_ << numbers;
    return b;
}

void RemoteToolbar::tapMonitor(int index)
{
    // The display shown at the moment of the tap, not when the button was made.
    const int current = session_->currentDisplay();
    // Tapping the current display, or having no core port, does nothing.
    if (index == current || !core_)
        return;
    switchDisplay(core_, session_->sessionId(), index);
}

QWidget* RemoteToolbar::makeMonitorDropdown()
{
    auto makeFace = [this](bool hover) {
        auto* f = new QWidget;
        f->setFixedSize(78, 50);
        if (hover)
            fill(f, QColor(QLatin1String(kHoverColor)));
        auto* col = new QVBoxLayout(f);
        col->setContentsMargins(0, 8, 0, 0);
        col->setSpacing(6);
        // Each face stores its count label in dropdownCounts_: index 0 for the normal face and
        // index 1 for the hover face.
        dropdownCounts_[hover ? 1 : 0] = text(QString(), 12, QLatin1String(kTextColor), true);
        col->addWidget(dropdownCounts_[hover ? 1 : 0]);
        col->addWidget(text(QStringLiteral("选择屏幕"), 12, QLatin1String(kTextColor)));
        col->addStretch();
        return f;
    };
    auto* wrapper = new QWidget;
    auto* l = new QHBoxLayout(wrapper);
    l->setContentsMargins(0, 0, 0, 0);
    QWidget* normal = makeFace(false);
    QWidget* hover = makeFace(true);
    // The list runs outside the tap, once the press is over.
    QPointer<RemoteToolbar> self(this);
    auto* real = new StateButton(
        78, 50, [self] { QTimer::singleShot(0, self, [self] { if (self) self->openMonitorList(); }); },
        QString(), normal, hover);
    real->setObjectName(QStringLiteral("monitorDropdown"));
    l->addWidget(real);
    wrapper->hide();
    return wrapper;
}

void RemoteToolbar::openMonitorList()
{
    // The entries come from the display count at the moment the list opens.
    const int n = session_->displayCount();
    // Not modal: the session's events go on while the list is open, and
    // the list goes with the toolbar that opened it.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("monitorList"));
    // The menu deletes itself when closed, so each opening builds a fresh list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border-radius: 4px; min-width: 70px; max-width: 70px; } QMenu::item { color: %2; "
                                       "font-size: 13px; height: 30px; padding: 0 12px; } QMenu::item:selected { background: %3; }")
                            .arg(QLatin1String(kBarColor), QLatin1String(kTextColor), QLatin1String(kHoverColor)));
    for (int i = 0; i < n; ++i)
        menu->addAction(QStringLiteral("屏幕 ") + QString::number(i + 1))->setData(i);
    // A choice of the shown display only gives the pointer back to the session.
    connect(menu, &QMenu::triggered, this, [this](QAction* chosen) {
        // An action without data counts as display 0.
        const int value = chosen->data().isValid() ? chosen->data().toInt() : 0;
        // The mouse position is refreshed whether or not the display changes.
        session_->refreshMousePos();
        const int current = session_->currentDisplay();
        if (value != current && core_)
            switchDisplay(core_, session_->sessionId(), value);
    });
    // The list opens 8 px below the button.
    menu->popup(dropdown_->mapToGlobal(QPoint(0, dropdown_->height() + 8)));
}

void RemoteToolbar::tapRecord()
{
    // The recording state is read back after toggling. A start begins the clock, and a stop goes
    // through the shared stop path that also resets it.
    session_->toggleRecording();
    if (session_->recording())
        clock_->start();
    else
        stopRecordingFromButton();
    refresh();
}

void RemoteToolbar::stopRecordingFromButton()
{
    // The clock is reset at once, before the save folder is looked up.
    clock_->reset();
    if (!core_)
        return;
    // If either lookup throws, the remaining value stays empty and recordFolder chooses between
    // what is there. If the first lookup throws, the fallback is never asked for. recordFinished
    // still runs as long as the toolbar exists.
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
        if (self)
            self->session_->recordFinished(RemoteToolbarModel::recordFolder(option, fallback));
    }(this, core_);
}

void RemoteToolbar::stopRecordingFromBanner()
{
    // The banner toggles recording itself and then shares the button's stop path.
    session_->toggleRecording();
    // The banner names the same folder as the button: where the core
    // really saves recordings.
    stopRecordingFromButton();
    refresh();
}

void RemoteToolbar::tapViewStyle()
{
    const auto next = RemoteToolbarModel::nextViewStyle(viewStyle_());
    // Nothing happens when there is no next style or no core port.
    if (!next || !core_)
        return;
    // viewStyle_ is set before the core confirms, so styleSub_ updates the button at once. On
    // failure the new value stays, and the co_return skips updateViewStyle.
    viewStyle_.set(*next);
    [](QPointer<RemoteToolbar> self, std::shared_ptr<RemoteCorePort> core, QUuid sid, QString style) -> QCoro::Task<> {
        try {
            auto task = core->sessionSetViewStyle(sid, style);
            co_await std::move(task);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("sessionSetViewStyle: ") + QString::fromUtf8(e.what());
            co_return;
        }
        if (self)
            self->session_->updateViewStyle();
    }(this, core_, session_->sessionId(), *next);
}

// maskPending_ merges every request made within one event-loop turn into a single updateMask.
void RemoteToolbar::scheduleMask()
{
    // Once per turn of the event loop, after the layout has settled.
    if (maskPending_)
        return;
    maskPending_ = true;
    QTimer::singleShot(0, this, [this] {
        maskPending_ = false;
        updateMask();
    });
}

void RemoteToolbar::updateMask()
{
    // Only the buttons and the bar take the pointer; the rest of the
    // toolbar's rectangle lets it through to the picture.
    adjustSize();
    QRegion region;
    if (QLayout* l = layout())
        l->activate();
    // The collapse tab is always part of the mask.
    region += QRect(collapse_->mapTo(this, QPoint(0, 0)), collapse_->size());
    if (row2_->isVisibleTo(this)) {
        // The walk goes two levels deep: row2_'s visible children, then their visible direct
        // children, which are the banner box and the padded bar. The 12 px padding around them
        // stays outside the mask.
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
    // Emitted after every mask update, because adjustSize may have changed the toolbar's size.
    emit geometryWanted();
}
