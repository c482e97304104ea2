#pragma once

#include <QString>

#include <exception>

// A failure of a file-transfer or port-forward action as a sentence for
// the user: what failed, then the core's own message ("Failed to create
// folder: Permission denied"), never the binding's code dump. The full
// detail belongs in the log.
QString transferFailureText(const QString& what, const std::exception& e);
// The reason alone: the core's message, else its code, else the text of e.
QString transferFailureReason(const std::exception& e);
