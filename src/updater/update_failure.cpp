/*
 * Turns a failure of the update into the one sentence the user reads. failureCauseOf sorts a
 * system error into a cause, and failureSentence joins what went wrong, whether the program is
 * still the old version, and what to do. Any file name from the package goes through
 * shownEntryName first, so its controls show as codes and its length is bounded before it reaches
 * the sentence.
 */
#include "update_failure.h"

#include "shown_entry_name.h"

#include <cerrno>

// An empty code (no system call behind the failure) and any condition not matched below both give
// Other, so the caller needs no special case for them.
UpdateFailureCause failureCauseOf(const std::error_code& code)
{
    if (!code)
        return UpdateFailureCause::Other;
    // Each test compares the portable condition rather than the raw code, so a code of the system
    // category still matches the generic errc values it maps to.
    const std::error_condition condition = code.default_error_condition();
    if (condition == std::errc::no_space_on_device)
        return UpdateFailureCause::DiskFull;
#ifdef EDQUOT
    // A quota that is used up leaves the user's part of the disk full.
    if (condition == std::error_condition(EDQUOT, std::generic_category()))
        return UpdateFailureCause::DiskFull;
#endif
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted)
        return UpdateFailureCause::NoAccess;
    if (condition == std::errc::read_only_file_system)
        return UpdateFailureCause::ReadOnlyDisk;
    // Both busy errors count as a file in use, since either one leaves the file blocked by another
    // program.
    if (condition == std::errc::text_file_busy || condition == std::errc::device_or_resource_busy)
        return UpdateFailureCause::FileInUse;
    if (condition == std::errc::io_error)
        return UpdateFailureCause::DiskError;
    if (condition == std::errc::filename_too_long)
        return UpdateFailureCause::PathTooLong;
    return UpdateFailureCause::Other;
}

QString failureSentence(UpdateFailureCause cause, const QString& file, bool unchanged)
{
    // An empty file gives an empty shown name, and the cases that test it then fall back to a
    // sentence that names no file; shownEntryName keeps a long name to its start and end around
    // one cut mark.
    const QString shown = file.isEmpty() ? QString() : shownEntryName(file);
    QString what;
    QString todo;
    const QString tryAgain = QStringLiteral("然后重新检查更新。");
    const QString laterOrReinstall = QStringLiteral("请稍后重新检查更新；仍然失败时请重新安装本程序。");
    switch (cause) {
    case UpdateFailureCause::DiskFull:
        what = QStringLiteral("磁盘空间不足");
        todo = QStringLiteral("请清理程序所在磁盘的空间，") + tryAgain;
        break;
    case UpdateFailureCause::NoAccess:
        what = shown.isEmpty() ? QStringLiteral("没有写入程序文件夹的权限")
                               : QStringLiteral("没有写入程序文件 %1 的权限").arg(shown);
        todo = QStringLiteral("请用有权限的账户运行更新，或检查程序文件夹的权限，") + tryAgain;
        break;
    case UpdateFailureCause::ReadOnlyDisk:
        what = QStringLiteral("程序所在的磁盘是只读的");
        todo = QStringLiteral("请把程序装到可以写入的磁盘上，") + tryAgain;
        break;
    case UpdateFailureCause::FileInUse:
        what = shown.isEmpty() ? QStringLiteral("有程序文件正被其他程序使用")
                               : QStringLiteral("程序文件 %1 正被其他程序使用").arg(shown);
        todo = QStringLiteral("请关闭正在使用它的程序，") + tryAgain;
        break;
    case UpdateFailureCause::DiskError:
        what = QStringLiteral("读写磁盘时出错");
        todo = QStringLiteral("请检查磁盘，") + tryAgain;
        break;
    case UpdateFailureCause::DamagedPackage:
        what = QStringLiteral("下载的更新包已损坏");
        todo = QStringLiteral("请重新检查更新，再下载一次。");
        break;
    case UpdateFailureCause::RefusedPackage:
        what = QStringLiteral("更新包含有不允许的内容，已拒绝安装");
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::BadSignature:
        what = QStringLiteral("更新包中的文件 %1 签名无效，已拒绝安装").arg(shown);
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::MissingArchiver:
        what = QStringLiteral("更新程序的解压组件 7z 缺失或无法使用");
        todo = QStringLiteral("请重新安装本程序。");
        break;
    case UpdateFailureCause::NameClash:
        what = shown.isEmpty() ? QStringLiteral("更新包中有同一个名称既是文件又是文件夹")
                               : QStringLiteral("更新包中的 %1 既是文件又是文件夹").arg(shown);
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::FolderOverFile:
        what = QStringLiteral("更新包要在程序文件夹中建立文件夹 %1，但那里已有一个同名的文件").arg(shown);
        todo = QStringLiteral("请把这个文件移走或改名，") + tryAgain;
        break;
    case UpdateFailureCause::FileOverFolder:
        what = QStringLiteral("更新包要在程序文件夹中放入文件 %1，但那里已有一个同名的文件夹").arg(shown);
        todo = QStringLiteral("请把这个文件夹移走或改名，") + tryAgain;
        break;
    case UpdateFailureCause::NameTooLong:
        what = shown.isEmpty() ? QStringLiteral("更新包中有名称太长的文件，无法保存到本机")
                               : QStringLiteral("更新包中的 %1 名称太长，无法保存到本机").arg(shown);
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::PathTooLong:
        what = shown.isEmpty() ? QStringLiteral("更新包中有路径太长或层级太深的文件，无法保存到本机")
                               : QStringLiteral("更新包中的 %1 路径太长或层级太深，无法保存到本机").arg(shown);
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::EmptyPackage:
        what = QStringLiteral("更新包中没有可以安装的文件");
        todo = laterOrReinstall;
        break;
    case UpdateFailureCause::Other:
        what = QStringLiteral("出现了意外的错误（详情见更新日志）");
        todo = laterOrReinstall;
        break;
    }
    // unchanged is false when a roll-back left some files unrestored; the sentence then promises
    // the repair that the next update makes first, from the journal that StagedMove keeps.
    const QString state = unchanged ? QStringLiteral("程序仍是原来的版本。")
                                    : QStringLiteral("有程序文件暂时无法恢复，下次更新开始时会先把程序恢复完整。");
    return QStringLiteral("更新没有完成：") + what + QStringLiteral("。") + state + todo;
}
