#pragma once

#include <QString>

// Registers the program as the handler of "brisko://" links for this user
// through a desktop entry; answers the entry's path, or an empty text when
// it could not be written. The entry is rewritten only when it changed.
QString registerSchemeHandler(const QString& programPath);

// The desktop entry's text for the program.
QString schemeHandlerDesktopEntry(const QString& programPath);
