#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

// An asset (SVG or any picture Qt reads) drawn into a pixmap of `size`
// logical pixels at `ratio` device pixels per logical pixel, so that it is
// sharp on the screen it is shown on. Pictures are kept in Qt's pixmap
// cache by file, size and ratio: the toolbar and tab bar ask for the same
// few icons again and again. A file that cannot be read, or an empty size,
// gives a null pixmap, so that a caller may draw something else.
QPixmap assetPicture(const QString& file, QSize size, qreal ratio);
// At the ratio of the screen the widget is on.
QPixmap assetPicture(const QString& file, QSize size, const QWidget* widget);
