// The installer family.
#include "core.h"

#include <QDir>

void registerInstallOps(OpRegistry &r)
{
    r.add("install_install_path", [](Core &, const Call &) { return CoreValue(QDir::homePath() + QStringLiteral("/Vantiro")); });
    r.add("install_show_run_without_install", [](Core &, const Call &) { return CoreValue(false); });
}
