#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// Shows the builder's view as a popup at the point, opening to the right and
// above it, for at most 300 s. Answers the function that closes it.
std::function<void()> showRightMenu(const std::function<QWidget*()>& builder, QPoint globalPosition);
