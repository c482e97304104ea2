#pragma once

#include <QString>

#include <system_error>

// Why an update failed after its download, as the user is told: one
// sentence in the window's language that names the cause and what to do.
// The system's words and the paths go to the log, never into the box.
enum class UpdateFailureCause {
    DiskFull,
    NoAccess,
    ReadOnlyDisk,
    FileInUse,
    DiskError,
    DamagedPackage,
    RefusedPackage,
    BadSignature,
    MissingArchiver, // the archive library is missing or unusable
    // What the package holds cannot be laid out on this disk:
    NameClash, // one name both a file and a folder of the package
    FolderOverFile, // a folder of the package where the program folder has a file
    FileOverFolder, // a file of the package where the program folder has a folder
    NameTooLong, // one name longer than a file system takes
    PathTooLong, // a path longer, or deeper, than this system takes
    EmptyPackage, // nothing in it the updater may install
    Other, // none of the above: the system's words are in the log
};

// The cause that a failed system call's error stands for; Other for an
// error the user can do nothing particular about, and for none.
UpdateFailureCause failureCauseOf(const std::error_code& code);

// The sentence of the box. `file` is the package's file the failure is
// about (relative to the program folder), when it names one, as the
// package has it: it is quoted as shownEntryName shows it. `unchanged`
// tells whether the program folder is still exactly the old version.
QString failureSentence(UpdateFailureCause cause, const QString& file = QString(), bool unchanged = true);
