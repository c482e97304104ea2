#pragma once

#include <optional>
#include <string>

// What to tell a user when this start can show no window: no display in its
// environment, an X server that does not answer, or a platform chosen (or
// the Wayland of the session) that Qt does not have installed here; it
// advises only platforms that are. Asked before the application is made,
// where Qt would end the process with its own advice, to reinstall the
// program. Nothing when a window can be shown, or when an installed
// platform other than X11 is tried (Qt says itself what that one lacks).
std::optional<std::string> noDisplayMessage(int argc, char** argv);
