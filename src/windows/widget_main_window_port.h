#pragma once

#include <QPointer>
#include <QWidget>

#include "window_services.h"

// The instance's own top-level window as the window code drives it.
class WidgetMainWindowPort : public MainWindowPort {
public:
    // The window to drive; without one, the kit's window of this instance,
    // else the first top-level window.
    void setWindow(QWidget* w) { window_ = w; }
    QWidget* window() const;

    bool isMaximized() override;
    bool isMinimized() override;
    void maximize() override;
    void unmaximize() override;
    void minimize() override;
    void restore() override;
    void show() override;
    void hide() override;
    void focus() override;
    void close() override;
    void setPreventClose(bool prevent) override;
    void startDragging() override;
    QRectF frame() override;
    void setSize(QSizeF size) override;
    void setPosition(QPointF position) override;
    void center() override;
    QList<QRectF> screenFrames() override;

private:
    QPointer<QWidget> window_;
};
