#pragma once

#include "observable.h"
#include "state_global.h"

#include <QObject>
#include <QRgb>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ConnectStatePort;
class ModelTimers;

// The server-connection light of the home page: a one-second poll of the
// core's connection status into the window's service status, the
// reconnect panel when the server cannot be reached (at once within 15 s
// of the light's start, else once after a 300 s countdown), and what the
// main window's events ask of it.
class ConnectStateSignModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ConnectStatePort> port;
        std::shared_ptr<ModelTimers> timers;
        StateGlobal* state = nullptr;
        // The home page's service-stopped flag ("stop-service"); may be none.
        std::shared_ptr<rx::RxBool> serviceStopped;
    };

    struct Display {
        QRgb colour;
        QString text;
        bool operator==(const Display& o) const { return colour == o.colour && text == o.text; }
    };

    static constexpr int kEarlyPanelSeconds = 15;
    static constexpr int kCountdownMs = 300 * 1000;

    explicit ConnectStateSignModel(Services services, QObject* parent = nullptr);
    ~ConnectStateSignModel() override;

    // Starts the poll: its first tick on the next turn of the loop.
    void start();
    QCoro::Task<> tick();
    void checkStatus(SvcStatus status);

    Display display() const;
    static Display displayFor(bool serviceStopped, SvcStatus status);

    // The reconnect panel's buttons. "重试" still works when the panel of
    // a countdown shows after the light is gone.
    QCoro::Task<> retry();
    static QCoro::Task<> retry(std::shared_ptr<ConnectStatePort> port, std::shared_ptr<bool> reconnect);
    void quit();

    // The main window's events.
    void windowMinimized();
    void windowMaximizedOrRestored();
    void windowFullScreen(bool entered);
    void windowCloseRequested();

    bool reconnecting() const { return *reconnect_; }
    bool countdownPending() const { return countdown_ != 0; }

signals:
    // The display may have changed.
    void changed();

private:
    Services s_;
    std::optional<qint64> startMs_;
    void showPanel();

    // Set for good by "重试".
    std::shared_ptr<bool> reconnect_ = std::make_shared<bool>(false);
    bool countdownStarted_ = false;
    int countdown_ = 0;
    int firstTick_ = 0;
    int poll_ = 0;
    bool minimized_ = false;
    rx::Subscription<SvcStatus> statusSub_;
    rx::Subscription<bool> stoppedSub_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
