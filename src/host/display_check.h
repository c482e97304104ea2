#pragma once

#include <optional>
#include <string>

// What to tell a user when this start can show no window: no display in its
// environment, or an X server that does not answer. Asked before the
// application is made, where Qt would end the process with its own advice,
// to reinstall the program. Nothing when a window can be shown, or when a
// platform other than X11 was chosen (Qt says itself what that one lacks).
std::optional<std::string> noDisplayMessage(int argc, char** argv);
