#pragma once

#include <QPixmap>
#include <QString>

// The picture named by an asset file name ("home_copy.png"): the bundled
// file when there is one, else a plain drawing of the same meaning, so a
// missing file never leaves a hole in the page.
QPixmap assetPixmap(const QString& name, int size);
