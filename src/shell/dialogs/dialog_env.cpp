/*
 * Holds one process-wide DialogEnv, built on first use with defaults only for opening URLs and
 * finding a root overlay. translate, isPortForwardInstance and closeConnection stay empty until
 * something assigns them.
 */
#include "dialog_env.h"

#include <QApplication>
#include <QDesktopServices>
#include <QWidget>

namespace {

QWidget* firstVisibleTopLevel()
{
    // The active window comes first. Failing that, the first visible window that is not a menu
    // popup is used, else null.
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            return w;
    return nullptr;
}

DialogEnv makeDefaults()
{
    DialogEnv env;
    env.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    env.rootOverlay = firstVisibleTopLevel;
    return env;
}

} // namespace

DialogEnv& dialogEnv()
{
    static DialogEnv env = makeDefaults();
    return env;
}

QString dialogTr(const QString& text)
{
    auto& env = dialogEnv();
    // An unset hook returns the text as given.
    return env.translate ? env.translate(text) : text;
}
