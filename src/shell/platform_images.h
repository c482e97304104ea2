#pragma once

#include <QPixmap>
#include <QString>

// Registers the shell's pictures (":/assets/...") once; they live in a
// static library, so whoever shows one makes sure they are there.
void ensureShellAssets();

// The platform's picture ("Mac OS", "Linux", "Android", anything else:
// Windows) at size x size; an empty name gives an empty, transparent box.
QString platformImageAsset(const QString& platform);
QPixmap getPlatformImage(const QString& platform, int size);
