#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The UI texts and the option encodings every instance shares; the core
// holds the texts and the options, these helpers only reach it.

// The locales offered to the UI, in order (language and, where given, country).
QStringList supportedLocales();

// Every UI text goes through here: the core localises English keys and
// hands back texts it has no entry for (Chinese texts, core messages)
// unchanged. "Failed to ...: ..." is translated piece by piece. Without a
// core to ask, the key is the text. Views call it; other code is handed it
// as a Translate (translate.h).
QString translate(const QString& text);

// Boolean options as the core stores them; the key decides the encoding.
QString bool2option(const QString& key, bool value);
bool option2bool(const QString& key, const QString& value);

// Windows generations, oldest first.
enum class WindowsTarget { xp,
                           vista,
                           w7,
                           w8,
                           w8_1,
                           w10,
                           w11 };
WindowsTarget windowsTargetFromBuild(int buildNumber);
QString windowsTargetName(WindowsTarget target); // "WindowsTarget.w7"
// Keep the system's own title bar and frame: on Windows 7 builds only (the
// build number is 0 off Windows).
bool useCompatibleUiModeFor(int buildNumber);
