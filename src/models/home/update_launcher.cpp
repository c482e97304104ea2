/*
 * Starts the updater for an accepted package, then ends the program. launch() first rejects any
 * address isPackageUrl refuses, closing dialogs and showing a toast. Otherwise it starts the
 * updater found beside the executable. On a start error it logs the text, closes dialogs and
 * toasts that text.
 */
#include "update_launcher.h"

#include "update_panel_content.h"

#include <QDir>
#include <QtDebug>

UpdateLauncher::UpdateLauncher(Services services) :
    s_(std::move(services))
{
}

QString UpdateLauncher::updaterName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Update.exe");
#else
    return QStringLiteral("Update");
#endif
}

QString UpdateLauncher::updaterPath() const
{
    return QDir(s_.programFolder).filePath(updaterName());
}

bool UpdateLauncher::launch(const QUrl& packageUrl)
{
    if (!UpdatePanelContent::isPackageUrl(packageUrl)) {
        s_.dismissAllDialogs();
        s_.toast(QStringLiteral("下载连接错误"));
        return false;
    }
    const QString program = updaterPath();
    // The address goes over fully encoded, so characters such as spaces cannot split or alter the
    // argument.
    const QStringList arguments {s_.programPath, packageUrl.toString(QUrl::FullyEncoded)};
    const std::optional<QString> error = s_.start(program, arguments);
    if (error) {
        qDebug().noquote() << "Download Failed." << *error;
        s_.dismissAllDialogs();
        s_.toast(*error);
        return false;
    }
    s_.endProgram();
    return true;
}
