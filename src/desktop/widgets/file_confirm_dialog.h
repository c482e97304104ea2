#pragma once

#include "file_session_port.h"

#include <QString>

#include <qcoro/qcorotask.h>

class OverlayDialogManager;

// The question before a file is overwritten: Cancel, Skip or OK, with the
// box that applies the answer to the other files of the burst.
QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(OverlayDialogManager& dialogs, QString title, QString path,
                                                                  bool isIdentical, bool remember);
