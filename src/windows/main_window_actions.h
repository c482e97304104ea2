#pragma once

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What the main window's answers to other windows do; bound to the window
// manager and the main window at the root, recorded in tests.
class MainWindowActions {
public:
    struct Screen {
        QRectF frame;
        QRectF visibleFrame;
        double scaleFactor = 1;
    };

    virtual ~MainWindowActions() = default;
    virtual QCoro::Task<> windowOnTop() = 0;
    // The screen the main window lies on; none when that is unknown.
    virtual std::optional<Screen> mainWindowScreen() = 0;
    virtual void rebuild() = 0;
    virtual QCoro::Task<> registerActiveWindow(int windowId) = 0;
    virtual QCoro::Task<> unregisterActiveWindow(int windowId) = 0;
    virtual QCoro::Task<> connectMainDesktop(QString id, std::optional<bool> forceRelay, bool isFileTransfer,
                                             bool isTcpTunneling, bool isRDP)
        = 0;
};
