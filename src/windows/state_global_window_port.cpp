/*
 * Carries StateGlobal's window requests to a real window. An id of 0 or less, such as the -1 used
 * outside sub-windows, means the instance's own window, driven directly through WindowManager. A
 * positive id goes asynchronously through the kit. The coroutine helpers swallow kit failures:
 * runThen still calls done, but frameOf never calls result.
 */
#include "state_global_window_port.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "window_manager.h"
#include "window_services.h"

namespace {

QCoro::Task<> runThen(QCoro::Task<> task, std::function<void()> done)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    done();
}

QCoro::Task<> frameOf(std::shared_ptr<WindowKitPort> kit, int id, std::function<void(QRectF)> result)
{
    try {
        const QRectF f = co_await kit->getFrame(id);
        result(f);
    } catch (...) {
    }
}

} // namespace

StateGlobalWindowPort::StateGlobalWindowPort(std::shared_ptr<WindowManager> mainWindow,
                                             std::shared_ptr<WindowKitPort> kit) :
    mainWindow_(std::move(mainWindow)),
    kit_(std::move(kit))
{
}

void StateGlobalWindowPort::setFullscreen(int windowId, bool fullscreen, std::function<void()> done)
{
    // For the own window, done runs before this returns; for a kit window, it runs once the kit's
    // task ends, even if the task failed.
    if (windowId <= 0) {
        if (QWidget* w = mainWindow_->window()) {
            if (fullscreen)
                w->showFullScreen();
            else
                w->showNormal();
        }
        done();
        return;
    }
    runThen(kit_->setFullscreen(windowId, fullscreen), std::move(done));
}

void StateGlobalWindowPort::getFrame(int windowId, std::function<void(QRectF)> result)
{
    if (windowId <= 0) {
        result(mainWindow_->frame());
        return;
    }
    frameOf(kit_, windowId, std::move(result));
}

void StateGlobalWindowPort::setFrame(int windowId, QRectF frame)
{
    if (windowId <= 0) {
        // Position and size are set separately, matching the form that WindowManager::frame()
        // returns.
        mainWindow_->setPosition(frame.topLeft());
        mainWindow_->setSize(frame.size());
        return;
    }
    kit_->setFrame(windowId, frame);
}
