#include "kit_window_binding.h"

#include "kit_error.h"
#include "kit_vocabulary.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <utility>

namespace {

double num(const QVariantMap& m, const char* key)
{
    return m.value(QLatin1String(key)).toDouble();
}

QVariantMap mapArg(const QString& method, const QVariant& arguments)
{
    if (arguments.type() != QVariant::Map)
        throw KitError(KitError::kBadArguments, method + QStringLiteral(" needs a map"));
    return arguments.toMap();
}

} // namespace

KitWindowBinding::KitWindowBinding(QObject* parent) :
    QObject(parent)
{
    resizedTimer_.setSingleShot(true);
    resizedTimer_.setInterval(200);
    movedTimer_.setSingleShot(true);
    movedTimer_.setInterval(200);
    connect(&resizedTimer_, &QTimer::timeout, this, [this] { emitEvent(QStringLiteral("resized")); });
    connect(&movedTimer_, &QTimer::timeout, this, [this] { emitEvent(QStringLiteral("moved")); });
}

void KitWindowBinding::attach(QWidget* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (!window_)
        return;
    window_->installEventFilter(this);
    if (hasTitle_)
        window_->setWindowTitle(title_);
    applyTitleBar();
    // Placement asked for before the view existed (the creator sizes and
    // centres a new window right away) is applied in the order it came.
    const auto deferred = std::exchange(deferredPlacement_, {});
    for (const auto& [method, arguments] : deferred)
        apply(method, arguments);
    if (wantVisible_)
        window_->show();
}

// Until the kit asks, the window keeps the flags it was made with. A change
// of flags makes Qt re-parent the window and walk its whole widget tree, so
// the window is best made with the asked flags already (titleBarAsked).
void KitWindowBinding::applyTitleBar()
{
    if (!window_ || !titleBarShown_)
        return;
    const bool frameless = !*titleBarShown_;
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
        return;
    const bool visible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (visible)
        window_->show(); // changing the flags hides a shown window
}

void KitWindowBinding::emitEvent(const QString& name)
{
    if (onEvent)
        onEvent(name);
}

QVariant KitWindowBinding::apply(const QString& method, const QVariant& arguments)
{
    QWidget* w = window_;
    if (method == kit::control::show) {
        wantVisible_ = true;
        if (w) {
            if (w->isMinimized())
                w->showNormal();
            else
                w->show();
        }
        return {};
    }
    if (method == kit::control::hide) {
        wantVisible_ = false;
        if (w)
            w->hide();
        return {};
    }
    if (method == kit::control::close) {
        wantVisible_ = false;
        if (w) {
            // An explicit close from the kit is not a user's close request.
            allowClose_ = true;
            w->close();
            allowClose_ = false;
        }
        return {};
    }
    if (method == kit::control::setTitle) {
        title_ = mapArg(method, arguments).value(QStringLiteral("title")).toString();
        hasTitle_ = true;
        if (w)
            w->setWindowTitle(title_);
        return {};
    }
    if (method == kit::control::showTitleBar) {
        titleBarShown_ = mapArg(method, arguments).value(QStringLiteral("show")).toBool();
        applyTitleBar();
        return {};
    }
    if (method == kit::control::setPreventClose) {
        preventClose_ = mapArg(method, arguments).value(QStringLiteral("setPreventClose")).toBool();
        return {};
    }
    if (method == kit::control::isMaximized)
        return w ? w->isMaximized() : false;
    if (method == kit::control::getFrame) {
        const QRect g = w ? w->frameGeometry() : QRect();
        return QVariantMap {{QStringLiteral("x"), double(g.x())},
                            {QStringLiteral("y"), double(g.y())},
                            {QStringLiteral("width"), double(g.width())},
                            {QStringLiteral("height"), double(g.height())}};
    }
    if (method == kit::control::setFrame) {
        const QVariantMap m = mapArg(method, arguments);
        if (!w)
            deferredPlacement_.emplace_back(method, arguments);
        if (w) {
            // The frame is given in screen coordinates including the
            // decoration; place the frame, then size the client area.
            // A window not yet on screen has no decoration to allow for.
            const bool placed = w->testAttribute(Qt::WA_WState_Created);
            const QRect outer = w->frameGeometry();
            const QRect inner = w->geometry();
            const int dw = placed ? outer.width() - inner.width() : 0;
            const int dh = placed ? outer.height() - inner.height() : 0;
            w->move(qRound(num(m, "left")), qRound(num(m, "top")));
            w->resize(qMax(1, qRound(num(m, "width")) - dw), qMax(1, qRound(num(m, "height")) - dh));
        }
        return {};
    }
    if (!w) {
        if (method == kit::control::center)
            deferredPlacement_.emplace_back(method, arguments);
        return method == kit::control::startResizing ? QVariant(false) : QVariant();
    }
    if (method == kit::control::center) {
        if (QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            QRect r = w->frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            w->move(r.topLeft());
        }
        return {};
    }
    if (method == kit::control::focus) {
        w->raise();
        w->activateWindow();
        return {};
    }
    // A change of state shows the window only while it is shown: one that
    // is hidden, or was closed while the request was on its way (a session
    // window asks to be maximised a second after it starts), keeps the
    // state for its next show and stays out of sight, else a closed window
    // would come back and its process would never end.
    const auto showIn = [w](Qt::WindowStates state, void (QWidget::*show)()) {
        if (w->isVisible())
            (w->*show)();
        else
            w->setWindowState(state);
    };
    const Qt::WindowStates kept = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (method == kit::control::minimize) {
        showIn(w->windowState() | Qt::WindowMinimized, &QWidget::showMinimized);
        return {};
    }
    if (method == kit::control::maximize) {
        showIn(kept | Qt::WindowMaximized, &QWidget::showMaximized);
        return {};
    }
    if (method == kit::control::unmaximize) {
        showIn(kept, &QWidget::showNormal);
        return {};
    }
    if (method == kit::control::setFullscreen) {
        if (mapArg(method, arguments).value(QStringLiteral("fullscreen")).toBool())
            showIn(kept | Qt::WindowFullScreen, &QWidget::showFullScreen);
        else
            showIn(kept, &QWidget::showNormal);
        return {};
    }
    if (method == kit::control::startDragging) {
        if (QWindow* h = w->windowHandle())
            h->startSystemMove();
        return {};
    }
    if (method == kit::control::startResizing) {
        const QVariantMap m = mapArg(method, arguments);
        Qt::Edges edges;
        if (m.value(QStringLiteral("top")).toBool())
            edges |= Qt::TopEdge;
        if (m.value(QStringLiteral("bottom")).toBool())
            edges |= Qt::BottomEdge;
        if (m.value(QStringLiteral("left")).toBool())
            edges |= Qt::LeftEdge;
        if (m.value(QStringLiteral("right")).toBool())
            edges |= Qt::RightEdge;
        QWindow* h = w->windowHandle();
        return h && edges ? h->startSystemResize(edges) : false;
    }
    throw KitError(KitError::kBadArguments, QStringLiteral("unknown window method ") + method);
}

bool KitWindowBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        if (preventClose_ && !allowClose_) {
            event->ignore();
            emitEvent(QStringLiteral("close"));
            return true;
        }
        break;
    case QEvent::WindowActivate:
        emitEvent(QStringLiteral("focus"));
        break;
    case QEvent::WindowDeactivate:
        emitEvent(QStringLiteral("blur"));
        break;
    case QEvent::Resize:
        emitEvent(QStringLiteral("resize"));
        resizedTimer_.start();
        break;
    case QEvent::Move:
        emitEvent(QStringLiteral("move"));
        movedTimer_.start();
        break;
    case QEvent::WindowStateChange: {
        const auto* e = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates before = e->oldState();
        const Qt::WindowStates now = window_->windowState();
        if (before.testFlag(Qt::WindowFullScreen) != now.testFlag(Qt::WindowFullScreen))
            emitEvent(now.testFlag(Qt::WindowFullScreen) ? QStringLiteral("enter-full-screen")
                                                         : QStringLiteral("leave-full-screen"));
        if (now.testFlag(Qt::WindowMinimized) && !before.testFlag(Qt::WindowMinimized))
            emitEvent(QStringLiteral("minimize"));
        else if (before.testFlag(Qt::WindowMinimized) && !now.testFlag(Qt::WindowMinimized))
            emitEvent(QStringLiteral("restore"));
        if (now.testFlag(Qt::WindowMaximized) && !before.testFlag(Qt::WindowMaximized))
            emitEvent(QStringLiteral("maximize"));
        else if (before.testFlag(Qt::WindowMaximized) && !now.testFlag(Qt::WindowMaximized))
            emitEvent(QStringLiteral("unmaximize"));
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
