/*
 * Forwards DialogEnv's hooks to the program's global translate, the instance desktop type and the
 * connection closer.
 */
#include "dialog_env_defaults.h"

#include "common.h"
#include "main_entry.h"
#include "windows_runtime.h"

QString defaultDialogTranslate(const QString& text)
{
    return translate(text);
}

bool defaultIsPortForwardInstance()
{
    return instanceDesktopType == DesktopType::portForward;
}

void defaultCloseConnection(const std::optional<QString>& id)
{
    closeConnection(id);
}
