#pragma once

#include <QByteArray>
#include <QString>

// The platform's custom mouse cursors, made from BGRA pictures and kept by
// name. The view layer registers one in the instance's registry; without
// it cursors are only kept as data.
class CustomCursorPort {
public:
    virtual ~CustomCursorPort() = default;
    virtual void registerCursor(const QString& key, const QByteArray& bgra, int width, int height, double hotX, double hotY) = 0;
    virtual void deleteCursor(const QString& key) = 0;
};
