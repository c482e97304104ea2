#pragma once

#include <functional>
#include <memory>

class Dialog;
class OverlayDialogManager;

// "温馨提示": the server cannot be reached; "重试" or "退出". Each showing
// adds a dialog; clicking outside does not close it.
std::shared_ptr<Dialog> showReconnectPanel(OverlayDialogManager& dialogs, std::function<void()> onRetry,
                                           std::function<void()> onQuit);
