#pragma once

#include <QString>

#include <optional>

// The program's real helpers behind DialogEnv's defaults.
QString defaultDialogTranslate(const QString& text);
bool defaultIsPortForwardInstance();
void defaultCloseConnection(const std::optional<QString>& id);
