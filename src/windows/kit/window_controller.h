#pragma once

#include "sub_window_resize_edge.h"

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// A handle on one window of the program, by its kit id. Handles hold no
// state beyond the id; two handles for one id are interchangeable. Every
// operation passes the native side's error (KitError) on to its caller.
class WindowController {
public:
    virtual ~WindowController() = default;

    static std::shared_ptr<WindowController> fromWindowId(int windowId);

    virtual int windowId() const = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> center() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> startDragging() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<> setFullscreen(bool fullscreen) = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    virtual QCoro::Task<> showTitleBar(bool show) = 0;
    virtual QCoro::Task<> setPreventClose(bool setPreventClose) = 0;
    virtual QCoro::Task<> setFrame(QRectF frame) = 0;
    virtual QCoro::Task<QRectF> getFrame() = 0;
    virtual QCoro::Task<bool> startResizing(SubWindowResizeEdge edge) = 0;
};
