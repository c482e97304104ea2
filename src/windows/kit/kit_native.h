#pragma once

#include "kit_channel.h"
#include "kit_reply.h"
#include "kit_window_binding.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class KitHost;
class KitClient;
class KitPendingReply;
class QWidget;

// The native side of the multi-window kit inside one instance.
//
// The main instance hosts it: it starts a session window as a new process of
// the host runner, hands that process its window id, the session arguments
// and a one-time token over the child's standard input (never on a command
// line other users can read), and routes calls between instances over a
// local socket that only this user can open. A session window's instance is
// a child: it connects back at start-up, proves its window id with the token
// and ends when the connection to the main instance goes. A spare is a
// child started ahead of its window: it waits for its hand-over, which then
// carries its window id too.
class KitNative : public QObject, public KitChannel {
    Q_OBJECT
public:
    enum class Mode { Standalone,
                      Host,
                      Child };

    static KitNative& instance();

    // Called once by the entry point with the process arguments (program
    // name left out). A process started by the kit reads its hand-over here
    // (a spare waits for it) and connects back; the result is the launch
    // arguments the entry point works with ("multi_window", id, JSON text).
    // Other processes get their arguments back unchanged. Nothing when the
    // process is a spare that was ended unused: it ends at once, quietly.
    // A spare runs `whileWaiting` first: what every window does before its
    // session is known.
    std::optional<QStringList> bootstrap(const QStringList& processArgs, const std::function<void()>& whileWaiting = {});

    // Starts hosting in a process that is no child (idempotent).
    bool ensureHost();

    Mode mode() const { return mode_; }
    // 0 in the hosting instance, the kit's id in a child, -1 otherwise.
    int windowId() const;

    KitHost* host() const { return host_.get(); }
    // Program started for new windows (default: the host runner beside this
    // program); tests point it at their own peer program.
    void setChildProgram(const QString& path);

    KitWindowBinding& binding() { return binding_; }
    void attachWindow(QWidget* window) { binding_.attach(window); }

    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments) override;
    void setIncomingHandler(IncomingHandler handler) override;

    // Callback form of invoke; the reply is owned by the caller.
    KitPendingReply* request(const QString& channel, const QString& method, const QVariant& arguments);

    // A call or control request addressed to this instance.
    void dispatchLocal(bool control, const QString& method, const QVariant& arguments, KitDone done);

    // Name of the variable that marks a process started by the kit.
    static constexpr const char* kChildMarker = "VANTIRO_KIT_CHILD";
    // The process name of a spare while it waits for its hand-over.
    static constexpr const char* kSpareName = "vantiro-spare";
    // The longest hand-over read (the session arguments are small).
    static constexpr qint64 kMaxHandOver = 1024 * 1024;
    // How long a call from another window waits for this window's handler
    // while the window is still starting, before it fails.
    static constexpr int kHandlerWaitMs = 20000;

private:
    KitNative();
    ~KitNative() override;
    void onChildLost();

    Mode mode_ = Mode::Standalone;
    int childWindowId_ = -1;
    QString childProgram_;
    std::unique_ptr<KitHost> host_;
    std::unique_ptr<KitClient> client_;
    KitWindowBinding binding_;
    IncomingHandler handler_;
    struct WaitingCall {
        QString method;
        QVariant arguments;
        KitDone done;
    };
    std::map<qint64, WaitingCall> waiting_;
    qint64 nextWaiting_ = 0;
};
