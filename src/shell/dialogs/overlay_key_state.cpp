/*
 * Uses the manager's own overlay when set, else the environment's root overlay.
 */
#include "overlay_key_state.h"

#include "dialog_env.h"

QWidget* OverlayKeyState::state() const
{
    if (overlay_)
        return overlay_;
    auto& env = dialogEnv();
    return env.rootOverlay ? env.rootOverlay() : nullptr;
}
