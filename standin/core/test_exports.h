#pragma once
// Every test hook the stand-in core exports beside the core's own
// operations, declared in plain C types so that the tests, which open the
// library at run time, can type each look-up by the hook's declaration.

#include "native_ui_hooks.h"
#include "sim_files_hooks.h"
#include "test_hooks.h"
