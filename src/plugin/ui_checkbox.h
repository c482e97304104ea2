/*
 * A checkbox control, carrying only the shared control fields.
 */
#pragma once

#include "ui_type.h"

struct UiCheckbox : UiType {
};
