#pragma once

// The composition root's bindings: the production ports of this instance
// (the kit, the instance's own window, the core, the link target) and the
// program's helpers behind the dialogs. The entry point binds them once,
// right after it set the instance context; a test of the glue may bind
// them too and then replace single ports with fakes.
void bindInstanceServices();
