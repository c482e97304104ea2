#pragma once
// The core's side of the boundary: the argument lists it allocates for the
// UI and the message objects it posts or returns. The layout is the one
// contract both sides keep, so it is declared once, beside the operations
// table.

#include "../../src/bridge/wire_types.h"
