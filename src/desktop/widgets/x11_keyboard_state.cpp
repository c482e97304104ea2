/*
 * Asks the X server for its keymap and turns the 32-byte bitmap it returns into a list of the key
 * codes that are held down.
 */
#include "x11_keyboard_state.h"

#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

namespace X11KeyboardState {

std::optional<QList<quint32>> keyCodesDown()
{
    if (!QX11Info::isPlatformX11())
        return std::nullopt;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return std::nullopt;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!reply)
        return std::nullopt;
    // One bit per key code, 256 of them.
    QList<quint32> down;
    // Bit b of byte n is key code n*8+b; for example, bit 2 of byte 4 is code 34.
    for (int byte = 0; byte < 32; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (reply->keys[byte] & (1u << bit))
                down << quint32(byte * 8 + bit);
    // The reply is allocated by xcb and is released with free.
    std::free(reply);
    return down;
}

} // namespace X11KeyboardState
