#pragma once

#include <memory>

class UniLinkTarget;

// The ports the root hands on to what it builds later.
struct InstanceBindings {
    // Where the links this instance handles go: the main instance's
    // multi-window manager.
    std::shared_ptr<UniLinkTarget> links;
};

// The composition root's bindings: the production ports of this instance
// (the kit, the instance's own window, the core, the link target) and the
// program's helpers behind the dialogs. The entry point binds them once,
// right after it set the instance context; a test of the glue may bind
// them too and then replace single ports with fakes.
InstanceBindings bindInstanceServices();
