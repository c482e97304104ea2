#include "display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A value of Qt's own arguments ("-platform x", "--display x"), which it
// takes wherever they are; empty when not given.
std::string argument(int argc, char** argv, std::string_view name)
{
    std::string value;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a(argv[i]);
        if (a.substr(0, 2) == "--")
            a.remove_prefix(1);
        if (a.size() == name.size() + 1 && a[0] == '-' && a.substr(1) == name)
            value = argv[i + 1];
    }
    return value;
}

// Whether every platform of a list as Qt takes it ("wayland;xcb", each with
// ":options") is X11's, so that without an X server none can start.
bool onlyX11(const std::string& platforms)
{
    size_t start = 0;
    while (start <= platforms.size()) {
        size_t end = platforms.find(';', start);
        if (end == std::string::npos)
            end = platforms.size();
        const std::string entry = platforms.substr(start, end - start);
        if (entry.substr(0, entry.find(':')) != "xcb")
            return false;
        start = end + 1;
    }
    return true;
}

const char* const kWhatToSet = "Start it in a desktop session, or set DISPLAY to a running X server (DISPLAY=:0), "
                               "or set QT_QPA_PLATFORM=offscreen to run it without a screen.";

} // namespace

std::optional<std::string> noDisplayMessage(int argc, char** argv)
{
    // The platform as Qt picks it: the argument, else QT_QPA_PLATFORM, else
    // the session's kind, else X11.
    std::string platform = argument(argc, argv, "platform");
    const bool chosen = !platform.empty() || !env("QT_QPA_PLATFORM").empty();
    if (platform.empty())
        platform = env("QT_QPA_PLATFORM");
    if (platform.empty())
        platform = env("XDG_SESSION_TYPE") == "wayland" ? "wayland" : "xcb";
    if (!onlyX11(platform))
        return std::nullopt;

    std::string display = argument(argc, argv, "display");
    if (display.empty())
        display = env("DISPLAY");
    std::string reason;
    if (display.empty()) {
        reason = "DISPLAY is not set, so there is no X server to show the window on.";
    } else {
        // One connection, closed again at once: what Qt's would meet.
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        const bool answers = connection && xcb_connection_has_error(connection) == 0;
        if (connection)
            xcb_disconnect(connection);
        if (answers)
            return std::nullopt;
        reason = "the X server of DISPLAY=" + display + " does not answer, or does not let this program in.";
    }
    std::string message = "vantiro: no display found: " + reason + "\n" + kWhatToSet;
    if (!chosen && !env("WAYLAND_DISPLAY").empty())
        message += " For the Wayland display of WAYLAND_DISPLAY, set QT_QPA_PLATFORM=wayland.";
    return message + "\n";
}
