/*
 * Drives a port-forward tab. Add and remove call the core on the session that sessionId_ yields
 * when the press is handled, then refreshTunnelConfig reloads the peer record and republishes pfs.
 * Each coroutine that touches state after an await copies gone_ first and checks it afterwards, so
 * a reply that lands after the destructor changes no observable. setIdleForwards keeps the core's
 * idle listeners, which bannerVisible reads.
 */
#include "port_forward_page_model.h"

#include "bridge_error.h"
#include "port_forward_core_port.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace {

// This only checks that the text parses as an int; the range is checked apart. That way "0", which
// the edit filter lets through, reaches the range message instead of doing nothing.
std::optional<int> portOf(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

bool inRange(int port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

QString PortForwardPageModel::filterPortEdit(const QString& edited)
{
    // Each alternative covers one span of 0-65535 without leading zeros, so "65536" or "007" find
    // no match and yield empty.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]|[1-9]\d|[1-9]\d{2}|[1-9]\d{3}|[1-5]\d{4}|6[0-4]\d{3}|65[0-4]\d{2}|655[0-2]\d|6553[0-5])$)"));
    return pattern.match(edited).hasMatch() ? edited : QString();
}

std::optional<std::vector<PortForward>> PortForwardPageModel::forwardsOf(const QString& peerJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(peerJson.toUtf8());
    const QJsonValue list = doc.object().value(QStringLiteral("port_forwards"));
    if (!doc.isObject() || !list.isArray())
        return std::nullopt;
    std::vector<PortForward> out;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonArray f = v.toArray();
        // Integers only: 8080.5 or "8080" is no port.
        auto integer = [](const QJsonValue& n) -> std::optional<int> {
            // The round trip through qint64 rejects fractions: 8080.5 becomes 8080, which differs
            // from 8080.5, so it is refused.
            if (!n.isDouble() || n.toDouble() != double(qint64(n.toDouble())))
                return std::nullopt;
            return int(n.toDouble());
        };
        // One bad element discards the whole list, so refreshTunnelConfig keeps the old list
        // rather than showing part of the new one.
        if (!v.isArray() || f.size() != 3 || !integer(f[0]) || !f[1].isString() || !integer(f[2]))
            return std::nullopt;
        out.push_back(PortForward {*integer(f[0]), f[1].toString(), *integer(f[2])});
    }
    return out;
}

QString PortForwardPageModel::portRangeMessage()
{
    return QStringLiteral("The port must be a number from 1 to 65535");
}

PortForwardPageModel::PortForwardPageModel(QString peerId, bool isRdp, std::shared_ptr<PortForwardCorePort> core, std::function<QUuid()> sessionId) :
    peerId_(std::move(peerId)),
    isRdp_(isRdp),
    core_(std::move(core)),
    sessionId_(std::move(sessionId))
{
}

bool PortForwardPageModel::bannerVisible() const
{
    if (isRdp_)
        return true;
    const std::vector<PortForward>& forwards = pfs.value();
    // A forward listens when its local port is no key of idle_. An empty list therefore hides the
    // banner on a non-RDP tab.
    return std::any_of(forwards.begin(), forwards.end(), [this](const PortForward& f) { return !idle_.contains(f.localPort); });
}

void PortForwardPageModel::setIdleForwards(const QMap<int, QString>& idle)
{
    QString said;
    // Only ports absent from the previous map count as newly idle. If several are new, the last in
    // key order (the highest port) supplies the message.
    for (auto it = idle.constBegin(); it != idle.constEnd(); ++it) {
        if (!idle_.contains(it.key()))
            said = it.value();
    }
    idle_ = idle;
    if (!said.isEmpty())
        error.set(said);
}

QString PortForwardPageModel::failureText(const std::exception& e) const
{
    if (const auto* b = dynamic_cast<const BridgeError*>(&e))
        return b->message().isEmpty() ? b->code() : b->message();
    return QString::fromUtf8(e.what());
}

QCoro::Task<> PortForwardPageModel::refreshTunnelConfig()
{
    const auto gone = gone_;
    QString record;
    try {
        QString id = peerId_;
        record = co_await core_->mainGetPeer(std::move(id));
    } catch (const std::exception& e) {
        qDebug().noquote() << "mainGetPeer: " + QString::fromUtf8(e.what());
        co_return;
    }
    if (*gone)
        co_return;
    if (auto forwards = forwardsOf(record))
        pfs.setAndNotify(std::move(*forwards));
}

QCoro::Task<bool> PortForwardPageModel::add()
{
    const auto gone = gone_;
    const std::optional<int> local = portOf(localPortField.value());
    const std::optional<int> remote = portOf(remotePortField.value());
    // A press that does nothing also leaves no earlier failure standing:
    // it would read as the answer to these fields.
    if (!local || !remote) {
        error.set(QString());
        co_return false;
    }
    const QString hostField = remoteHostField.value();
    // A host of spaces only does nothing, but an empty host is allowed and becomes localhost
    // below.
    if (!hostField.isEmpty() && hostField.trimmed().isEmpty()) {
        error.set(QString());
        co_return false;
    }
    if (!inRange(*local) || !inRange(*remote)) {
        error.set(portRangeMessage());
        co_return false;
    }
    QString host = hostField.trimmed();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    try {
        const QUuid session = sessionId_();
        const int l = *local;
        const int r = *remote;
        co_await core_->sessionAddPortForward(session, l, std::move(host), r);
    } catch (const std::exception& e) {
        if (!*gone)
            error.set(failureText(e));
        co_return false;
    }
    // The core took the forward even though the tab is gone, so true is still returned and only
    // the model's state is left alone.
    if (*gone)
        co_return true;
    error.set(QString());
    localPortField.set(QString());
    remoteHostField.set(QString());
    remotePortField.set(QString());
    // The add waits for the reload, so once true comes back pfs already holds the new forward,
    // provided the record could be read.
    co_await refreshTunnelConfig();
    co_return true;
}

QCoro::Task<> PortForwardPageModel::remove(int localPort)
{
    const auto gone = gone_;
    try {
        const QUuid session = sessionId_();
        co_await core_->sessionRemovePortForward(session, localPort);
    } catch (const std::exception& e) {
        if (!*gone)
            error.set(failureText(e));
        co_return;
    }
    if (*gone)
        co_return;
    error.set(QString());
    co_await refreshTunnelConfig();
}

// Failures are only logged, and nothing is set after the await, so no gone_ check is needed.
QCoro::Task<> PortForwardPageModel::newRdp()
{
    try {
        const QUuid session = sessionId_();
        co_await core_->sessionNewRdp(session);
    } catch (const std::exception& e) {
        qDebug().noquote() << "sessionNewRdp: " + QString::fromUtf8(e.what());
    }
}
