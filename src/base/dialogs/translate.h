#pragma once

#include <QString>

#include <functional>

// How code reaches the UI's texts when it is not a view: it is handed one
// of these, which returns the text of the user's language for a key (or
// for a text the core has no entry for, that text itself). The root binds
// translate() (translation_and_options.h), the one rule; tests bind their
// own.
using Translate = std::function<QString(const QString&)>;
