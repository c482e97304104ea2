/*
 * Declares the WindowController that reaches the native side over multiWindowChannel. Its only
 * state is the id given at construction. Every override funnels through the private call helper,
 * and callById serves the operations whose sole argument is that id.
 */
#pragma once

#include "window_controller.h"

// The window handle over multiWindowChannel.
class WindowControllerMainImpl : public WindowController {
public:
    explicit WindowControllerMainImpl(int windowId) :
        windowId_(windowId) { }

    int windowId() const override { return windowId_; }
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> close() override;
    QCoro::Task<> center() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> startDragging() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> setFullscreen(bool fullscreen) override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> showTitleBar(bool show) override;
    QCoro::Task<> setPreventClose(bool setPreventClose) override;
    QCoro::Task<> setFrame(QRectF frame) override;
    QCoro::Task<QRectF> getFrame() override;
    QCoro::Task<bool> startResizing(SubWindowResizeEdge edge) override;

private:
    // Sends one method with its arguments and returns the reply.
    QCoro::Task<QVariant> call(QString method, QVariant arguments);
    // For operations whose whole argument is the id; their reply is dropped.
    QCoro::Task<> callById(QString method);

    // Fixed at construction; windowId() returns it as is.
    int windowId_;
};
