#pragma once

#include <QString>

// A name from a disk (ours or the peer's) as the file panes and the job
// list show it: characters that steer the text direction or are not
// printed (U+202E before "txt.exe" makes it read as "exe.txt", a newline
// breaks the row) are shown as their code, "<U+202E>", so that a name
// never passes for another; everything else stays as it is.
QString visibleName(const QString& name);
