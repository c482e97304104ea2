/*
 * Returns the attached overlay while it lives, else dialogPort's root overlay.
 */
#include "overlay_key_state.h"

#include "dialog_port.h"

QWidget* OverlayKeyState::state() const
{
    if (overlay_)
        return overlay_;
    return dialogPort().rootOverlay();
}
