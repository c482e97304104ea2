/*
 * A button control: the shared control fields plus an icon text.
 */
#pragma once

#include "ui_type.h"

struct UiButton : UiType {
    QString icon;
};
