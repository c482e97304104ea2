#pragma once

#include <QString>

// Whether the text engine draws `with` otherwise than `without`: whether the
// glyphs that put ink on the screen differ, font and glyph for font and
// glyph, in the application's font and the fonts it falls back to. Only ink
// counts: a glyph that draws nothing, the box of a character no font has,
// and where the glyphs stand (a gap, a kerning) do not. So a variation
// selector that picks an emoji's form, or a joiner that joins two letters or
// forms one emoji of several, is drawn; a joiner between two Latin letters,
// a filler that only makes a gap, a tag that no flag uses is not.
//
// Without a GUI application, or off its thread, nothing can be shaped and
// nothing counts as drawn.
bool drawnDifferently(const QString& with, const QString& without);
