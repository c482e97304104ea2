/*
 * Polls the core's connection status, stores it in the window's service status and decides when to
 * stop the service and offer the reconnect panel. A failure within the first 15 s shows the panel
 * at once, and a later one shows it after one countdown. Subscriptions emit changed when the
 * status or the stopped flag moves, and display maps the two to a colour and text. The shared
 * alive_ flag lets resumed coroutines and timer callbacks notice the model is gone. The shared
 * reconnect_ flag lets a panel's retry still work after that.
 */
#include "connect_state_sign_model.h"
#include "detached_task.h"

#include "connect_state_port.h"
#include "model_timers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <cmath>

namespace {

constexpr QRgb kOrange = 0xFFFC9815;
constexpr QRgb kGreen = 0xFF33DF7B;
constexpr QRgb kRed = 0xFFFF1C1C;

// "status_num" when the answer is an object with an integer there.
std::optional<int> statusNum(const QString& answer)
{
    // Any parse error, a non-object, a non-number or a fraction gives none. So do values beyond
    // ±1e9, which keeps the int conversion in range. {"status_num":"1"} and {"status_num":1.5}
    // both give none.
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue v = doc.object().value(QLatin1String("status_num"));
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (std::floor(d) != d || std::abs(d) > 1e9)
        return std::nullopt;
    return int(d);
}

} // namespace

ConnectStateSignModel::ConnectStateSignModel(Services services, QObject* parent) :
    QObject(parent), s_(std::move(services)), startMs_(s_.timers->nowMs())
{
    // Only a change notice is sent; display reads the current values itself.
    statusSub_ = rx::Subscription<SvcStatus>(s_.state->svcStatus, [this](const SvcStatus&) { emit changed(); });
    // With no stopped flag, display treats the service as running.
    if (s_.serviceStopped)
        stoppedSub_ = rx::Subscription<bool>(*s_.serviceStopped, [this](const bool&) { emit changed(); });
}

ConnectStateSignModel::~ConnectStateSignModel()
{
    *alive_ = false;
    for (int id : {firstTick_, poll_})
        if (id)
            s_.timers->stop(id);
    // A pending countdown is left running: it still stops the service and
    // offers the reconnect panel. It holds only the port, not this model.
}

void ConnectStateSignModel::start()
{
    firstTick_ = s_.timers->start(0, false, [this] {
        // Cleared when it fires, so the destructor does not stop a spent timer.
        firstTick_ = 0;
        runDetached(tick(), "connection status poll");
    });
    poll_ = s_.timers->start(1000, true, [this] { runDetached(tick(), "connection status poll"); });
}

QCoro::Task<> ConnectStateSignModel::tick()
{
    // Copied before the await because the model may be destroyed while the core answers. Nothing
    // of this is touched after resuming until alive is checked.
    const std::shared_ptr<bool> alive = alive_;
    const auto port = s_.port;
    const QString answer = co_await port->mainGetConnectStatus();
    if (!*alive)
        co_return;
    const auto num = statusNum(answer);
    if (!num) {
        qDebug() << "the connection status is not an object with an integer status_num";
        co_return;
    }
    const SvcStatus before = s_.state->svcStatus.value();
    SvcStatus now = SvcStatus::notReady;
    // 0 means connecting and 1 means ready. -1 means reConnecting once a retry has set reconnect_,
    // and notReady before that. Any other number is notReady.
    if (*num == 0)
        now = SvcStatus::connecting;
    else if (*num == -1)
        now = *reconnect_ ? SvcStatus::reConnecting : SvcStatus::notReady;
    else if (*num == 1)
        now = SvcStatus::ready;
    s_.state->svcStatus.set(now);
    // The user is refreshed only on the move into ready, not on every ready tick.
    if (now == SvcStatus::ready && before != SvcStatus::ready)
        port->refreshCurrentUser();
    checkStatus(now);
}

void ConnectStateSignModel::checkStatus(SvcStatus status)
{
    // The countdown is cancelled but countdownStarted_ stays set, so a later failure starts no
    // second countdown.
    if (status == SvcStatus::connecting || status == SvcStatus::ready) {
        if (countdown_) {
            s_.timers->stop(countdown_);
            countdown_ = 0;
        }
        return;
    }
    // Whole seconds since construction, for example 14999 ms gives 14, which is under 15 and shows
    // the panel. Resetting startMs_ sends every later failure to the countdown path.
    if (startMs_ && (s_.timers->nowMs() - *startMs_) / 1000 < kEarlyPanelSeconds) {
        s_.port->stopService();
        showPanel();
        startMs_.reset();
        return;
    }
    if (countdownStarted_)
        return;
    countdownStarted_ = true;
    const auto port = s_.port;
    // Only shared pointers are captured besides this, and this is used only while alive holds, so
    // the callback can run after the model is destroyed.
    countdown_ = s_.timers->start(kCountdownMs, false, [this, port, reconnect = reconnect_, alive = alive_] {
        if (*alive)
            countdown_ = 0;
        port->stopService();
        port->showReconnectPanel([port, reconnect] { runDetached(retry(port, reconnect), "reconnect"); },
                                 [port] { port->exitProgram(); });
    });
}

void ConnectStateSignModel::showPanel()
{
    const auto port = s_.port;
    const auto reconnect = reconnect_;
    port->showReconnectPanel([port, reconnect] { runDetached(retry(port, reconnect), "reconnect"); },
                             [port] { port->exitProgram(); });
}

ConnectStateSignModel::Display ConnectStateSignModel::displayFor(bool serviceStopped, SvcStatus status)
{
    // A stopped service overrides whatever the status says.
    if (serviceStopped)
        return {kOrange, QStringLiteral("服务器连接失败")};
    switch (status) {
    case SvcStatus::connecting:
    case SvcStatus::reConnecting:
        return {kOrange, QStringLiteral("服务器连接中...")};
    case SvcStatus::ready:
        return {kGreen, QStringLiteral("连接服务器成功")};
    case SvcStatus::notReady:
        break;
    }
    return {kRed, QStringLiteral("服务器连接失败")};
}

ConnectStateSignModel::Display ConnectStateSignModel::display() const
{
    return displayFor(s_.serviceStopped && s_.serviceStopped->value(), s_.state->svcStatus.value());
}

QCoro::Task<> ConnectStateSignModel::retry()
{
    auto task = retry(s_.port, reconnect_);
    co_await std::move(task);
}

QCoro::Task<> ConnectStateSignModel::retry(std::shared_ptr<ConnectStatePort> port, std::shared_ptr<bool> reconnect)
{
    // If allowService throws, the dialogs stay, reconnect stays false and no network set-up runs.
    co_await port->allowService();
    port->dismissAllDialogs();
    *reconnect = true;
    port->setupNetwork();
}

void ConnectStateSignModel::quit()
{
    s_.port->exitProgram();
}

void ConnectStateSignModel::windowMinimized()
{
    minimized_ = true;
}

void ConnectStateSignModel::windowMaximizedOrRestored()
{
    // Only a restore or maximize that follows a minimize redraws the window.
    if (!minimized_)
        return;
    minimized_ = false;
    s_.port->rebuildWindow();
}

void ConnectStateSignModel::windowFullScreen(bool entered)
{
    // Full screen sets the resize edge to 0 and leaving it sets it to 1.
    s_.state->resizeEdgeSize.set(entered ? 0.0 : 1.0);
}

void ConnectStateSignModel::windowCloseRequested()
{
    s_.port->mainWindowClosing();
}
