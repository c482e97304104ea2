#include "dialog_env_defaults.h"

// Until the shell's helpers are linked here, texts stay as they are and the
// instance counts as a non-port-forward one.
QString defaultDialogTranslate(const QString& text)
{
    return text;
}

bool defaultIsPortForwardInstance()
{
    return false;
}

void defaultCloseConnection(const std::optional<QString>&) {}
