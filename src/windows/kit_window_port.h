/*
 * Declares the WindowKitPort that the window code uses to reach the multi-window kit. Each
 * per-window operation takes the target id first, so one port object serves all windows.
 */
#pragma once

#include "window_services.h"

// The window code's kit seam over the multi-window kit.
class KitWindowPort : public WindowKitPort {
public:
    // The arguments go to the kit unchanged; the result is the new window's id.
    QCoro::Task<int> createWindow(QString arguments) override;
    QCoro::Task<QList<int>> getAllSubWindowIds() override;
    // Sends a named method to the window with targetWindowId and returns its answer.
    QCoro::Task<QVariant> invokeMethod(int targetWindowId, QString method, QVariant arguments) override;
    QCoro::Task<> show(int windowId) override;
    QCoro::Task<> hide(int windowId) override;
    QCoro::Task<> close(int windowId) override;
    QCoro::Task<> center(int windowId) override;
    QCoro::Task<> focus(int windowId) override;
    QCoro::Task<> minimize(int windowId) override;
    QCoro::Task<> maximize(int windowId) override;
    QCoro::Task<> unmaximize(int windowId) override;
    QCoro::Task<> startDragging(int windowId) override;
    QCoro::Task<bool> isMaximized(int windowId) override;
    QCoro::Task<> setFullscreen(int windowId, bool fullscreen) override;
    QCoro::Task<> setTitle(int windowId, QString title) override;
    QCoro::Task<> setPreventClose(int windowId, bool preventClose) override;
    QCoro::Task<> setFrame(int windowId, QRectF frame) override;
    QCoro::Task<QRectF> getFrame(int windowId) override;
};
