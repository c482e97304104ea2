#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

#include <functional>

// The standard dialog button: filled blue, or light grey when outlined; its
// label goes through translate. A style sheet given fills what the
// button's own style leaves unset.
QPushButton* dialogButton(const QString& text, std::function<void()> action, const QIcon& icon = {},
                          const QString& buttonStyle = {}, bool isOutline = false);
