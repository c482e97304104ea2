#pragma once

#include <QString>

// A name from a disk (ours or the peer's) as the file panes and the job
// list show it: characters that steer the text direction or are not
// printed (U+202E before "txt.exe" makes it read as "exe.txt", a newline
// breaks the row, a zero-width joiner makes "Al\u200Dice" read as "Alice",
// tag characters U+E0000..U+E007F hide a text in plain sight) are shown as
// their code, "<U+202E>", so that a name never passes for another;
// everything else stays as it is. The text is read by code point, so
// characters outside the BMP are judged whole.
QString visibleName(const QString& name);

// The same rule for a text of one line that a peer or the core hands over
// (a client's name, a peer's user or host name): a line break or a tab in
// it reads as a space, as in the tab strip. A zero-width joiner or
// non-joiner stays only where it is drawn (inside an emoji sequence, or
// between two letters of a script that joins, such as Arabic or
// Devanagari), and so do the tags of a subdivision flag.
QString visibleLine(const QString& text);

// The same rule for a text of several lines (a chat message, the text of a
// message box): its line breaks and tabs stay, and so do the joiners and
// flag tags that are drawn.
QString visibleLines(const QString& text);
