/*
 * Writes, extends, reads and removes the journal file of a staged move. write() replaces the file
 * with a header line, key-value lines and a closing "end". markRollBack() appends "rollback" after
 * that. Both go through append(), which forces the file and its folder entry to the disk. read()
 * checks the same layout line by line and maps the result to a State.
 */
#include "move_journal.h"

#include "native_file_system.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

// The first line of every journal; a file that does not start with it is not read as one.
const QByteArray kMagic = "vantiro-move 1";

QByteArray line(const char* key, const QString& value)
{
    // Key "file" with "a b/c" gives "file a%20b%2Fc\n". Because blanks and line breaks are
    // encoded, the first blank always separates key from value.
    return QByteArray(key) + ' ' + value.toUtf8().toPercentEncoding() + '\n';
}

} // namespace

QString MoveJournal::pathIn(const QString& packageFolder)
{
    return packageFolder + QStringLiteral("/move.journal");
}

bool MoveJournal::append(const QByteArray& bytes, bool truncate, QString* error, std::error_code* code)
{
    QFile file(path_);
    // Truncate starts a new journal; Append adds to the end of the existing one.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(mode) || file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken before anything else can change it: a full disk is told
        // apart from the rest by it.
        if (code)
            *code = NativeFileSystem::lastError();
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path_, file.errorString());
        return false;
    }
    file.close();
    // The journal must be on the disk before the renames it describes, and
    // so must its entry in the folder.
    if (!NativeFileSystem::flush(path_, code) || !NativeFileSystem::flush(QFileInfo(path_).absolutePath(), code)) {
        if (error)
            *error = QStringLiteral("cannot flush %1 to the disk").arg(path_);
        return false;
    }
    return true;
}

bool MoveJournal::write(const Plan& plan, QString* error, std::error_code* code)
{
    QByteArray bytes = kMagic + '\n';
    bytes += line("staging", plan.staging);
    bytes += line("backup", plan.backup);
    bytes += line("target", plan.target);
    for (const QString& folder : plan.folders)
        bytes += line("folder", folder);
    for (const QString& file : plan.files)
        bytes += line("file", file);
    bytes += "end\n";
    return append(bytes, true, error, code);
}

bool MoveJournal::markRollBack(QString* error, std::error_code* code)
{
    return append("rollback\n", false, error, code);
}

MoveJournal::State MoveJournal::read(Plan* plan) const
{
    QFile file(path_);
    if (!file.exists())
        return State::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return State::Unreadable;
    // A trailing '\n' yields a final empty line, which the loop skips.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file holding only a cut-off first line, such as "vantiro-mo", is Incomplete. Several lines
    // under a wrong first line make it Unreadable.
    if (lines.value(0) != kMagic)
        return lines.size() <= 1 ? State::Incomplete : State::Unreadable;
    Plan read;
    bool ended = false;
    bool rollBack = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& l = lines.at(i);
        if (l.isEmpty())
            continue;
        if (l == "end") {
            ended = true;
            continue;
        }
        // "rollback" counts only after "end". Before it, the line has no blank and makes the
        // journal Unreadable.
        if (l == "rollback" && ended) {
            rollBack = true;
            continue;
        }
        const int space = l.indexOf(' ');
        // Any key line after "end" is Unreadable, so a closed plan can never be extended.
        if (space < 0 || ended)
            return State::Unreadable;
        const QByteArray key = l.left(space);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(l.mid(space + 1)));
        if (key == "staging")
            read.staging = value;
        else if (key == "backup")
            read.backup = value;
        else if (key == "target")
            read.target = value;
        else if (key == "folder")
            read.folders << value;
        else if (key == "file")
            read.files << value;
        else
            return State::Unreadable;
    }
    // A file that stops after its "target" line is Incomplete even though staging and backup are
    // already set.
    if (!ended)
        return State::Incomplete;
    // All three roots are required; folders and files may be empty.
    if (read.staging.isEmpty() || read.backup.isEmpty() || read.target.isEmpty())
        return State::Unreadable;
    if (plan)
        *plan = read;
    return rollBack ? State::RollBack : State::Forward;
}

bool MoveJournal::remove()
{
    // A missing file counts as removed. The folder is flushed so the removal itself reaches the
    // disk; the flush's result is not used.
    if (QFile::exists(path_) && !QFile::remove(path_))
        return false;
    NativeFileSystem::flush(QFileInfo(path_).absolutePath());
    return true;
}
