/*
 * Provides one registry per process, created on first use.
 */
#include "shared_registry.h"

namespace rx {

SharedRegistry& SharedRegistry::instance()
{
    static SharedRegistry registry;
    return registry;
}

} // namespace rx
