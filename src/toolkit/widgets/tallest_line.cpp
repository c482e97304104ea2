/*
 * Measures one-line text heights, fallback fonts included, and keeps the tallest per font; of
 * measures, take records, height reports.
 */
#include "tallest_line.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

int TallestLine::of(const QString& text, const QFont& font)
{
    const int own = QFontMetrics(font).height();
    if (text.isEmpty())
        return own;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int height = own;
    if (line.isValid()) {
        // A huge width keeps the single line unbroken; its height is rounded up, so 27.3 gives 28.
        line.setLineWidth(1e6);
        height = std::max(own, int(std::ceil(line.height())));
    }
    layout.endLayout();
    return height;
}

bool TallestLine::take(int height, const QFont& font)
{
    // A new font restarts the maximum at that font's own line height.
    if (font != font_) {
        font_ = font;
        height_ = QFontMetrics(font).height();
    }
    if (height <= height_)
        return false;
    height_ = height;
    return true;
}

int TallestLine::height(const QFont& font) const
{
    const int own = QFontMetrics(font).height();
    return font == font_ ? std::max(own, height_) : own;
}
