// The plugin family: the stand-in has no plugins, so both operations only
// answer.
#include "core.h"

void registerPluginOps(OpRegistry&) { }
