#pragma once

#include <QChar>
#include <QString>

// Text that a peer or the core hands over, as the models keep it: cut to a
// length, so that one huge text (a client whose name holds millions of
// characters) cannot slow every view that shows it, and with what would
// steer or hide it shown by its code (visible_text.h).

// The mark put in place of what was cut.
constexpr QChar kOutsideCutMark = QChar(0x2026);
// A name, an ID, a host name: one line.
constexpr int kMaxOutsideLine = 1000;
// A chat message, the text of a message box, a path.
constexpr int kMaxOutsideText = 10000;

// `text` when it has `limit` characters at most; otherwise its first
// `limit` (never half a surrogate pair) and the cut mark.
QString cappedText(const QString& text, int limit);

// A text of one line: capped at kMaxOutsideLine, then visibleLine (which
// shows at most twice as much, its codes included).
QString outsideLine(const QString& text);

// A text of several lines: capped at kMaxOutsideText, then visibleLines
// (at most twice as much shown).
QString outsideLines(const QString& text);
