#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Where a window was and how large it was; every field may be missing.
struct LastWindowPosition {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> offsetWidth; // left edge, screen coordinates
    std::optional<double> offsetHeight; // top edge
    std::optional<bool> isMaximized;
    std::optional<bool> isFullscreen;

    QJsonObject toJson() const;
    QString toString() const;
    // Empty or undecodable text gives no record (with a debug line for the
    // latter).
    static std::optional<LastWindowPosition> loadFromString(const QString& text);
};

// Option key of a window kind's record: "wm_" and the kind's name.
QString windowPositionKey(const QString& windowTypeName);

// A stored size replaced by 1280 x 720 per dimension when missing or
// implausible (below 1 or above 6480).
QSizeF adjustRestoreMainWindowSize(std::optional<double> width, std::optional<double> height);

// The stored position, or none when a coordinate is missing or the window
// would end up off the union of the screens' visible frames.
std::optional<QPointF> adjustRestoreMainWindowOffset(std::optional<double> offsetWidth,
                                                     std::optional<double> offsetHeight, double width,
                                                     const QList<QRectF>& screenFrames);

// Positions far outside any screen are never saved.
bool isSavableWindowPosition(QPointF position);
