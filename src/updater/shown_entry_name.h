#pragma once

#include <QString>

// A name out of the update package (an item's path) as a sentence of the
// window quotes it. The package's author chose it, so it may carry what
// would put words of their own into the box (a line break, then "the
// program is up to date"), turn it around (U+202E), hide in plain sight
// (a zero-width or other invisible character) or push the sentence out of
// the box (hundreds of characters):
// - controls, line and paragraph breaks, the marks and embeddings of the
//   text's direction, every other format or default-ignorable character,
//   lone halves of a surrogate pair and unassigned code points show by
//   their code, "<U+202E>";
// - marks past the few one letter needs show by their code too;
// - a name longer than kMaxShownEntryName (shown characters, codes counted
//   as they show) keeps its start and its end around one "\u2026".
// Only what is kept is looked at: the work is bounded whatever the length.
QString shownEntryName(const QString& name);

constexpr int kMaxShownEntryName = 64;
