#pragma once

#include "custom_cursor_port.h"

#include <QCursor>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// The platform's custom cursors as QCursor: each BGRA picture becomes a
// pixmap at the screen's pixel ratio, so that a cursor registered at its
// physical size shows at that size.
class QtCustomCursors : public CustomCursorPort {
public:
    // `ratio` gives the screen's pixel ratio when a cursor is made.
    explicit QtCustomCursors(std::function<double()> ratio);

    void registerCursor(const QString& key, const QByteArray& bgra, int width, int height, double hotX, double hotY) override;
    void deleteCursor(const QString& key) override;
    // The cursor registered under `key`, or none.
    std::optional<QCursor> cursor(const QString& key) const;
    int count() const { return int(cursors_.size()); }

private:
    std::function<double()> ratio_;
    QHash<QString, QCursor> cursors_;
};
