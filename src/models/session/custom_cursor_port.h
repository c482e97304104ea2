#pragma once

#include <QByteArray>
#include <QString>

// The platform's custom mouse cursors, made from BGRA pictures and kept by
// name. The page that shows a session hands its own to the session's
// cursor model.
class CustomCursorPort {
public:
    virtual ~CustomCursorPort() = default;
    virtual void registerCursor(const QString& key, const QByteArray& bgra, int width, int height, double hotX, double hotY) = 0;
    virtual void deleteCursor(const QString& key) = 0;
};
