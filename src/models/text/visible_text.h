#pragma once

#include <QString>

#include <limits>

// A text from outside (a name from a disk, ours or the peer's; a client's,
// a peer's or a device's name; a chat message) as every view shows it, so
// that ordinary text in any script shows as written and no text passes for
// another. Each character is judged by Unicode's published properties, from
// the text alone: the same text shows the same way in every place, at any
// time, whatever fonts the machine has.
//
// Shown by its code ("<U+202E>"):
// - what steers or breaks the text: controls, lone halves of a surrogate
//   pair, line and paragraph separators, the bidi controls (U+202E before
//   "txt.exe" makes it read as "exe.txt");
// - what draws as any other: a private-use or unassigned code point (a byte
//   of a file name that is no UTF-8 reaches the UI as a private one);
// - what draws nothing of its own (the default-ignorable code points, the
//   other format characters, Hangul fillers, tags), except where writing
//   needs it:
//   - a zero-width joiner or non-joiner after a virama (Devanagari
//     "क्‍ष", Bengali "থাক্‌", the Sinhala yansaya);
//   - a non-joiner in a name between a letter that joins on its left and
//     one that joins on its right, marks between them (the contextual rule
//     for names in RFC 5892, Appendix A.1), and in a message between any
//     two letters of the Arabic script (Persian, Urdu and Kurdish write it
//     after letters that do not join leftwards too: "نمی‌دانم", "خطر‌داشته");
//   - a joiner, VS15/VS16 and tag characters inside a recommended emoji
//     sequence (RGI_Emoji: "❤️", families, skin tones, keycaps, the flags
//     of England, Scotland, Wales);
//   - a variation selector or a Mongolian free variation selector that
//     forms a standardized variation sequence with the character before it
//     (StandardizedVariants.txt), and VS17 to VS256 after a Han ideograph
//     (an ideographic variation sequence);
//   - U+200B between two letters of one script written without spaces
//     between words (Thai, Lao, Khmer, Myanmar).
//   Anywhere else a joiner or selector shows by its code: "Al\u200Dice",
//   "1\uFE0F" without its keycap mark, a joiner between two faces that form
//   no recommended sequence.
// - a combining mark that does not belong on its base: on a base of another
//   script (by Script_Extensions; a mark of no script of its own, an acute,
//   goes on any base), on no base, past four nonspacing marks on one base,
//   the same nonspacing mark twice in a row (both counted on the text's
//   canonical decomposition, as UTS #39 counts them), or a mark meant for
//   symbols (U+20D0..U+20FF) on a letter, whose dots stand far above it
//   ("Al\u20DBice"). The marks after one shown by code on the same base show
//   by code too: they would sit on the code.
// Marks stacked on one base are cut past 30: the rest of the run becomes one
// "\u2026". Everything else stays as it is. The text is read by code point,
// so characters outside the BMP are judged whole; no text is laid out to
// decide how it shows, and the work grows with the text alone. Codes make a
// text longer: at most about `limit` units are shown, then "\u2026".
QString visibleName(const QString& name, int limit = std::numeric_limits<int>::max());

// The same rule for a text of one line that a peer or the core hands over
// (a client's name, a peer's user or host name): a line break or a tab in
// it reads as a space, as in the tab strip. Its non-joiners are judged as a
// name's.
QString visibleLine(const QString& text, int limit = std::numeric_limits<int>::max());

// The same rule for a text of several lines (a chat message, the text of a
// message box): its line breaks and tabs stay; a carriage return stays
// only before a line feed, since alone it draws nothing and breaks nothing.
// Its non-joiners are judged as a message's.
QString visibleLines(const QString& text, int limit = std::numeric_limits<int>::max());

// The three forms above, by name.
enum class VisibleForm { name,
                         line,
                         lines };
QString visibleText(const QString& text, VisibleForm form, int limit = std::numeric_limits<int>::max());
