#pragma once
// Names and paths of this computer's disk (and the peer's sandbox) as the
// texts the UI gets, and back. A name is bytes; most are UTF-8 and read as
// such. A byte that is no part of valid UTF-8 (a name written in another
// encoding) becomes one character of a private range, U+F780 + (byte -
// 0x80), and goes back to that byte: every name is listed, and the path
// the UI hands back names the same file. A name that holds a character of
// that range itself keeps it the same way, byte by byte, so that the two
// never mix. Qt's own decoding would turn such bytes into U+FFFD and lose
// the file.

#include <QByteArray>
#include <QString>

QString decodeFsName(const QByteArray& bytes);
QByteArray encodeFsName(const QString& text);
// A path for a line of the log: a byte that is no part of valid UTF-8, a
// control character and the backslash as \xNN, so that a name cannot
// make a line of its own or pass for another.
QString printableFsName(const QByteArray& bytes);

// The canonical form of a path (links and ".." resolved), empty when it
// cannot be resolved.
QString canonicalFsPath(const QString& path);
// mkdir -p; false when a level cannot be made or is no folder.
bool makeFsPath(const QByteArray& path);
