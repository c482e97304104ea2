#pragma once

#include <memory>

#include "state_global.h"

class WindowManager;
class WindowKitPort;

// Full screen and frame of this instance's window for StateGlobal: a
// session window through the kit, the instance's own window directly.
class StateGlobalWindowPort : public StateGlobal::WindowPort {
public:
    StateGlobalWindowPort(std::shared_ptr<WindowManager> mainWindow, std::shared_ptr<WindowKitPort> kit);

    void setFullscreen(int windowId, bool fullscreen, std::function<void()> done) override;
    void getFrame(int windowId, std::function<void(QRectF)> result) override;
    void setFrame(int windowId, QRectF frame) override;

private:
    std::shared_ptr<WindowManager> mainWindow_;
    std::shared_ptr<WindowKitPort> kit_;
};
