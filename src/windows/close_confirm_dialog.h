#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class OverlayDialogManager;

// Asks before a window with several tabs closes; true only when confirmed.
// "OK" also stores whether to ask again ("enable-confirm-closing-tabs").
QCoro::Task<bool> closeConfirmDialog();

// The dialog manager of the instance's global session; the session code
// binds it, until then the window's own one serves.
std::function<OverlayDialogManager*()>& closeConfirmDialogManager();
