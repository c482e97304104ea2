#include "x11_key_repeat.h"

#include <QX11Info>

#include <xcb/xcb.h>
// The C header names a member "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace X11KeyRepeat {

bool detectAutoRepeat()
{
    if (!QX11Info::isPlatformX11())
        return false;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return false;
    // The toolkit has already set up the extension on its connection; the
    // version handshake is repeated so that this works on any connection.
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return false;
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
    const bool on = reply && (reply->value & flag);
    std::free(reply);
    return on;
}

} // namespace X11KeyRepeat
