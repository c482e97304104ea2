#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class OverlayDialogManager;

// Asks before a window with several tabs closes; true only when confirmed.
// "OK" also stores whether to ask again ("enable-confirm-closing-tabs").
QCoro::Task<bool> closeConfirmDialog();

// The dialog manager it shows on: the instance's global one, registered
// without a tag in the instance's registry (by the session code, or
// created here when there is none yet).
OverlayDialogManager& globalDialogManager();
