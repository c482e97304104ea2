#pragma once

#include <QColor>
#include <QList>
#include <QString>

// "1.50 KB" and the like, two decimals, binary units up to GB.
QString readableFileSize(double size);

// Blanks become no-break spaces so names do not wrap.
QString nonBreaking(const QString& text);

// A colour for an address-book tag name, avoiding colours in use.
QColor str2color2(const QString& name, const QList<quint32>& used = {});
