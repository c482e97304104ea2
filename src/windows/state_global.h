#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "observable.h"

// Status of the connection to the rendezvous service, as the home page's
// status sign shows it.
enum class SvcStatus { notReady,
                       connecting,
                       ready,
                       reConnecting };

// "SvcStatus.ready" and so on: the text form other code compares against.
QString svcStatusName(SvcStatus s);

// The window instance's shell state, one per process (stateGlobal()).
// Observable members drive the views that rebuild when they change; the
// plain flags are read on demand.
class StateGlobal {
public:
    // What StateGlobal needs from the multi-window kit. The root hands in
    // the real one; tests hand in a recording fake. Without one only the
    // state changes.
    class WindowPort {
    public:
        virtual ~WindowPort() = default;
        // Sets the window full screen or not; done() runs once the kit has
        // completed the request.
        virtual void setFullscreen(int windowId, bool fullscreen, std::function<void()> done) = 0;
        virtual void getFrame(int windowId, std::function<void(QRectF)> result) = 0;
        virtual void setFrame(int windowId, QRectF frame) = 0;
    };

    explicit StateGlobal(std::shared_ptr<WindowPort> port = nullptr) :
        port_(std::move(port)) { }
    StateGlobal(const StateGlobal&) = delete;
    StateGlobal& operator=(const StateGlobal&) = delete;

    // The UI itself captures key events for the remote session.
    bool grabKeyboard = false;
    bool isMinimized = false;

    // Changed only by setMaximized / setFullscreen.
    rx::RxBool isMaximized {false};
    rx::RxBool showTabBar {true};
    rx::RxDouble resizeEdgeSize {1.0};
    rx::RxDouble windowBorderWidth {1.0};
    rx::RxInt displaysCount {0};
    rx::Observable<SvcStatus> svcStatus {SvcStatus::notReady};

    // Per peer id: the remembered resolution choice per display index.
    std::map<QString, std::map<int, std::optional<QString>>> lastResolutionGroupValues;

    bool fullscreen() const { return fullscreen_; }

    // procWnd false changes only the state (used while the window is
    // already closing).
    void setFullscreen(bool v, bool procWnd = true);
    void setMaximized(bool v);
    double tabBarHeight() const { return fullscreen_ ? 0.0 : 28.0; }
    void resetLastResolutionGroupValues(const QString& peerId);

private:
    bool fullscreen_ = false;
    std::shared_ptr<WindowPort> port_;
};

// The instance's one StateGlobal, kept in the instance's registry: the
// root registers it with its window port before anything reads it; where
// no root ran (tests) one without a port is made on first use.
StateGlobal& stateGlobal();
