#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

// The X server's keyboard as it is now, whichever program has the focus.
namespace X11KeyboardState {
// The codes of the keys held down; none off X11 or when the server does
// not answer.
std::optional<QList<quint32>> keyCodesDown();
} // namespace X11KeyboardState
