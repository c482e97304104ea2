#include "instance_bus.h"

#include "bus_relay_filter.h"

#include "core.h"
#include "sim_peer.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char kSuffix[] = ".sock";

// "<pid>-<role, percent-encoded>.sock": roles hold commas and spaces
// ("remote,3", "file transfer").
QString socketName(qint64 pid, const QString& role)
{
    return QString::number(pid) + QLatin1Char('-') + QString::fromLatin1(QUrl::toPercentEncoding(role)) + QLatin1String(kSuffix);
}

bool parseName(const QString& name, qint64& pid, QString& role)
{
    if (!name.endsWith(QLatin1String(kSuffix)))
        return false;
    const int dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool ok = false;
    pid = name.left(dash).toLongLong(&ok);
    if (!ok)
        return false;
    const QString encoded = name.mid(dash + 1, name.size() - dash - 1 - int(sizeof(kSuffix) - 1));
    role = QUrl::fromPercentEncoding(encoded.toLatin1());
    return true;
}

bool fillAddress(const QString& path, sockaddr_un& addr)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= int(sizeof(addr.sun_path)))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    return true;
}

bool processGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

InstanceBus& InstanceBus::instance()
{
    static InstanceBus bus;
    return bus;
}

void InstanceBus::join(const QString& stateDir, const QString& role)
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0 || !dir_.isEmpty())
        return;
    dir_ = stateDir + QStringLiteral("/bus");
    QDir().mkpath(dir_);
    QFile::setPermissions(dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Sockets left behind by processes that ended without cleaning up.
    const QStringList names = QDir(dir_).entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::System);
    for (const QString& name : names) {
        qint64 pid = 0;
        QString r;
        if (parseName(name, pid, r) && processGone(pid))
            QFile::remove(dir_ + QLatin1Char('/') + name);
    }

    ownPath_ = dir_ + QLatin1Char('/') + socketName(::getpid(), role);
    sockaddr_un addr;
    if (!fillAddress(ownPath_, addr))
        return; // path too long for a socket: this instance just stays off the bus
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(addr.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return;
    }
    ::chmod(addr.sun_path, 0600);
    fd_ = fd;
    std::thread([this, fd] { receiveLoop(fd); }).detach();
}

void InstanceBus::receiveLoop(int fd)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        sockaddr_un from;
        socklen_t fromLength = sizeof(from);
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        const QString text = QString::fromUtf8(buffer.data(), int(n));
        // Queries of the simulated peers are answered to the sender (the
        // control tool binds an address for that).
        if (const auto reply = SimPeer::handleControl(Core::instance(), text)) {
            if (fromLength > socklen_t(sizeof(sa_family_t)))
                ::sendto(fd, reply->constData(), size_t(reply->size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), fromLength);
            continue;
        }
        if (Core::instance().simClients().handleControl(text))
            continue;
        if (busRelayable(text))
            Core::instance().postGlobalEventText(text);
    }
}

int InstanceBus::broadcast(const QString& json, const QString& role, bool onlyOne)
{
    std::lock_guard lock(mutex_);
    if (dir_.isEmpty())
        return 0;
    const QByteArray payload = json.toUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int sent = 0;
    QStringList names = QDir(dir_).entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir_ + QLatin1Char('/') + name;
        qint64 pid = 0;
        QString r;
        if (path == ownPath_ || !parseName(name, pid, r) || pid == ::getpid())
            continue;
        if (!role.isEmpty() && r != role)
            continue;
        sockaddr_un addr;
        if (!fillAddress(path, addr))
            continue;
        if (::sendto(fd, payload.constData(), size_t(payload.size()), MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr*>(&addr), sizeof(addr))
            >= 0) {
            ++sent;
            if (onlyOne)
                break;
        } else if (errno == ECONNREFUSED || errno == ENOENT || processGone(pid)) {
            QFile::remove(path);
        }
    }
    ::close(fd);
    return sent;
}
