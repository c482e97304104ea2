#pragma once

#include <QString>

#include <limits>

// A name from a disk (ours or the peer's) as the file panes and the job
// list show it, so that a name never passes for another:
// - what steers or breaks the text (U+202E before "txt.exe" makes it read
//   as "exe.txt", a newline breaks the row, a control) is shown as its
//   code, "<U+202E>";
// - what draws nothing of its own (every default-ignorable code point: a
//   zero-width joiner makes "Al\u200Dice" read as "Alice", a variation
//   selector or a tag hides a text in plain sight, a Hangul filler makes a
//   gap; and the other format characters) is shown as its code too, unless
//   the text engine draws the word otherwise with it than without it (a
//   variation selector that picks an emoji's form, a joiner that joins two
//   letters or forms one emoji, a flag's tags): the glyphs are compared,
//   and a neighbour that only changes its font with it does not count
//   (drawn_glyphs.h);
// - what draws as the box of what no font has, or as whatever a font puts
//   at a private code (a character of a private range, as a byte of a file
//   name that is no UTF-8 reaches the UI; a code point not yet assigned),
//   is shown as its code, so that "c\xff.txt" and "c\xfe.txt" show apart;
// - a mark whose ink the row it is drawn in cuts away (three dots that the
//   font puts far above an "l") is shown as its code, and so are the marks
//   stacked after it on the same letter;
// - marks stacked on one letter are kept up to a bound, the rest of the run
//   becomes one "\u2026".
// Everything else stays as it is. The text is read by code point, so
// characters outside the BMP are judged whole. Codes make a text longer: at
// most about `limit` units are shown, then "\u2026".
//
// Asking the text engine costs: at most kShapedPerText characters of one
// text are asked about, and a ShapeBudget given bounds the questions over
// several texts (one event's). Past either, what would be asked shows by
// its code: the safe side.
QString visibleName(const QString& name, int limit = std::numeric_limits<int>::max());

// The same rule for a text of one line that a peer or the core hands over
// (a client's name, a peer's user or host name): a line break or a tab in
// it reads as a space, as in the tab strip.
QString visibleLine(const QString& text, int limit = std::numeric_limits<int>::max());

// The same rule for a text of several lines (a chat message, the text of a
// message box): its line breaks and tabs stay; a carriage return stays
// only before a line feed, since alone it draws nothing and breaks nothing.
QString visibleLines(const QString& text, int limit = std::numeric_limits<int>::max());

// How many characters of one text are asked about at most, and how many
// letters of one text have their marks laid out (a mark is asked about with
// its letter and the marks on it, a few layouts each).
constexpr int kShapedPerText = 16;
constexpr int kLettersLaidOutPerText = 256;

// Questions to the text engine left for the texts of one event; each
// character asked about spends one of `left`, each letter whose marks are
// laid out one of `lettersLeft`.
struct ShapeBudget {
    int left = 0;
    int lettersLeft = 0;
};

// The three forms above, by name, with a budget shared by several texts
// (none: only the bound per text).
enum class VisibleForm { name,
                         line,
                         lines };
QString visibleText(const QString& text, VisibleForm form, int limit, ShapeBudget* budget);
