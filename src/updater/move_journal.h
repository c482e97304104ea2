#pragma once

#include <QString>
#include <QStringList>

#include <system_error>

// The record of a move of staged files into the program folder, kept in the
// package folder from before the first rename until after the last. A run
// that finds one was cut short (killed, power cut) and finishes that move
// first. Every path is stored percent-encoded UTF-8, one per line, so names
// with blanks, line breaks or any script survive.
class MoveJournal {
public:
    struct Plan {
        QString staging;
        QString backup;
        QString target;
        QStringList folders; // relative, to be created in target, parents first
        QStringList files; // relative, moved in this order
    };
    enum class State {
        Missing,
        Incomplete, // cut short while being written: no rename had started
        Forward, // the move may be completed
        RollBack, // the move failed and is being undone
        Unreadable,
    };

    explicit MoveJournal(const QString& path) :
        path_(path) { }

    static QString pathIn(const QString& packageFolder);

    QString path() const { return path_; }
    // Written and flushed to the disk before it returns; on failure the
    // reason, and the system's error in `code`.
    bool write(const Plan& plan, QString* error, std::error_code* code = nullptr);
    bool markRollBack(QString* error, std::error_code* code = nullptr);
    State read(Plan* plan) const;
    bool remove();

private:
    bool append(const QByteArray& bytes, bool truncate, QString* error, std::error_code* code);

    QString path_;
};
