#include "x11_window_hold.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace {

// ICCCM's window states a window manager holds a window in; any other
// (Withdrawn, or none) means it has let the window go.
constexpr long kNormal = 1;
constexpr long kIconic = 3;

} // namespace

X11WindowHold::X11WindowHold(std::function<void(bool held)> changed) :
    changed_(std::move(changed))
{
}

X11WindowHold::~X11WindowHold()
{
    if (installed_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11WindowHold::held(QWidget* window)
{
    // A window that has no X window yet is held by no one; asking for its
    // id would make one.
    if (!window || !QX11Info::isPlatformX11() || !window->windowHandle() || !window->windowHandle()->handle())
        return false;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return false;
    if (!wmState_) {
        // Only a window manager makes the atom: without one there is no
        // state to read.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 8, "WM_STATE"), nullptr);
        if (atom)
            wmState_ = atom->atom;
        std::free(atom);
        if (!wmState_)
            return false;
    }
    watched_ = uint32_t(window->winId());
    if (!installed_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
    }
    const long state = stateOf(watched_);
    if (state == kNormal || state == kIconic)
        return true;
    // A window manager that has not yet read the map of a window shown
    // just before takes it still, and lets it go after.
    return windowManagerRuns();
}

bool X11WindowHold::windowManagerRuns()
{
    xcb_connection_t* c = QX11Info::connection();
    const QByteArray name = "WM_S" + QByteArray::number(QX11Info::appScreen());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

long X11WindowHold::stateOf(uint32_t window)
{
    xcb_connection_t* c = QX11Info::connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    long state = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        state = long(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return state;
}

bool X11WindowHold::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (!watched_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window != watched_ || change->atom != wmState_)
        return false;
    long state = -1;
    if (change->state != XCB_PROPERTY_DELETE)
        state = stateOf(watched_);
    const bool held = state == kNormal || state == kIconic;
    // Told once the toolkit has read the change too: what is asked next
    // (a restore of the window it now counts minimised) goes from the
    // state it then has.
    QMetaObject::invokeMethod(
        &context_, [this, held] { changed_(held); }, Qt::QueuedConnection);
    return false;
}
