#pragma once

#include <QFont>
#include <QString>

// How high the rows of a list must be for the texts they draw on one line.
// A text is drawn in the fonts of its scripts, not only in the row's font:
// a Khmer name falls back to a font whose line is about twice the Latin
// one, and a row fixed to its own font's line cuts the name's marks away.
// Rows of one height (a list of uniform rows) take the tallest line seen.
class TallestLine {
public:
    // The height of `text` laid out on one line in `font`, with the fonts
    // it falls back to; at least the font's own line.
    static int of(const QString& text, const QFont& font);

    // Counts a line of that height in `font`; true when it is the tallest
    // so far (a new font starts over).
    bool take(int height, const QFont& font);
    // The tallest line counted in `font`, at least the font's own.
    int height(const QFont& font) const;

private:
    QFont font_;
    int height_ = 0;
};
