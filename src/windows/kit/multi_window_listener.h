/*
 * An interface whose methods all default to doing nothing, so a listener overrides only the events
 * it wants; one method receives the event name as text.
 */
#pragma once

#include <QString>

// Hears the window events of this instance's window. Every method does
// nothing unless overridden.
class MultiWindowListener {
public:
    // Virtual so that deleting a listener through this type runs the derived destructor.
    virtual ~MultiWindowListener() = default;
    virtual void onWindowEvent(const QString& eventName) { Q_UNUSED(eventName); }
    virtual void onWindowClose() { }
    virtual void onWindowFocus() { }
    virtual void onWindowBlur() { }
    virtual void onWindowMaximize() { }
    virtual void onWindowUnmaximize() { }
    virtual void onWindowMinimize() { }
    virtual void onWindowRestore() { }
    virtual void onWindowResize() { }
    virtual void onWindowResized() { }
    virtual void onWindowMove() { }
    virtual void onWindowMoved() { }
    virtual void onWindowEnterFullScreen() { }
    virtual void onWindowLeaveFullScreen() { }
};
