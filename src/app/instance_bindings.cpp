#include "instance_bindings.h"

#include <QWidget>

#include "dialog_env.h"
#include "ffi_window_core_port.h"
#include "instance_context.h"
#include "kit_window_port.h"
#include "manager_link_target.h"
#include "shared_registry.h"
#include "state_global.h"
#include "state_global_window_port.h"
#include "toast.h"
#include "translation_and_options.h"
#include "window_manager.h"
#include "windows_runtime.h"

namespace {

void bindDialogEnv()
{
    DialogEnv& env = dialogEnv();
    env.translate = [](const QString& text) { return translate(text); };
    env.isPortForwardInstance = [] { return instanceContext().isPortForward(); };
    env.closeConnection = [](const std::optional<QString>& id) { closeConnection(id); };
    // Dialogs hang on the instance's root view once it exists.
    auto fallback = env.rootOverlay;
    env.rootOverlay = [fallback]() -> QWidget* {
        if (globalKey)
            return globalKey->window();
        return fallback ? fallback() : nullptr;
    };
}

} // namespace

void bindInstanceServices()
{
    auto& registry = rx::SharedRegistry::instance();
    auto mainWindow = sharedWindowManager();
    WindowServices& s = windowServices();
    s.kit = std::make_shared<KitWindowPort>();
    s.mainWindow = mainWindow;
    s.core = std::make_shared<FfiWindowCorePort>();
    s.instance = [] { return instanceContext(); };
    s.state = &stateGlobal();
    stateGlobal().setWindowPort(std::make_shared<StateGlobalWindowPort>(mainWindow, s.kit));
    registry.put<UniLinkTarget>(std::make_shared<ManagerLinkTarget>());
    bindDialogEnv();
}
