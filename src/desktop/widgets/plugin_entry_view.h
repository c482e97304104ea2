#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// A plugin's entry in the home page's left column: its title and a
// chevron, 25 high; a click runs onTap.
QWidget* pluginEntryView(const QString& title, std::function<void()> onTap);
