#pragma once

#include <QString>

#include <vector>

// What the text engine draws of one character, in the application's font
// and the fonts it falls back to. Only ink counts: a glyph that draws
// nothing and the box of a character no font has do not, nor where the
// glyphs stand (a gap, a kerning).
//
// Without a GUI application, or off its thread, nothing can be shaped:
// nothing counts as drawn and no mark as drawn in its row.

// Whether the character at `at` (`units` units long) of `word` is drawn:
// whether it puts ink of its own on the screen, or the characters around
// it are drawn otherwise with it than without it, glyph for glyph in the
// same font. So a variation selector that picks an emoji's form, a joiner
// that joins two letters or forms one emoji of several, the tags of a flag
// are drawn; a joiner between two Latin letters, a filler that only makes
// a gap, a tag that no flag uses are not. A character beside it that only
// moves to another font does not count: a Hangul filler takes the "." or
// the digit after it into its own fallback font, which draws the same dot
// and the same digit, and the filler itself draws nothing but a blank.
bool drawnDifferently(const QString& word, int at, int units);

// How many of the marks on a letter keep their ink in the row the letter
// is drawn in. `letter` is the letter (empty when the marks start the text)
// and the marks after it; `markStarts` holds where each mark starts in it,
// in order. A view's row is as high as its font's line: a mark whose ink
// lies with its middle above the font's ascent or below its descent is cut
// away by the row (three dots over an "l" that the font puts far above
// it). The marks from the first such one on are counted out; all are
// counted in when none is.
int marksInRow(const QString& letter, const std::vector<int>& markStarts);
