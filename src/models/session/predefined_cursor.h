#pragma once

#include "cursor_data.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// A built-in cursor: the default dot shown while no remote cursor is known,
// and the forbidden sign shown while the local user may not control the
// peer. Both are fixed pictures, built once and never changed.
class PredefinedCursor {
public:
    using HotOf = std::function<double(int size)>;

    PredefinedCursor(QString pngBase64, int id, HotOf hotXOf = {}, HotOf hotYOf = {});

    QImage image; // for drawing; null when the PNG did not decode
    std::optional<CursorData> data;
    QString pngBase64;
    int id = 0;
    HotOf hotXOf;
    HotOf hotYOf;

    // id -1, a 32 x 32 blue dot, hot spot at its centre.
    static PredefinedCursor& preDefaultCursor();
    // id -2, a 32 x 32 red prohibition sign with a small arrow, hot spot at
    // its top-left corner.
    static PredefinedCursor& preForbiddenCursor();

private:
    void init();
};
