/*
 * Links the window processes of one user through datagram sockets in "<state>/bus", one per
 * process, named "<pid>-<role>.sock". join removes sockets whose process is gone, binds this
 * process's own and starts a thread that waits on the socket and on an eventfd. Each received text
 * goes first to SimPeer::handleControl, which may answer the sender, then to the simulated
 * clients, and otherwise, if busRelayable allows it, to the core's global streams. broadcast
 * writes to the other sockets found in the folder, and stop wakes the thread through the eventfd,
 * joins it and removes the socket file. mutex_ guards every member the two threads share.
 */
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
#include <poll.h>
#include <sys/eventfd.h>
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
    // E.g. pid 1234 and role "remote,3" give "1234-remote%2C3.sock"; the encoding keeps commas and
    // spaces out of the name.
    return QString::number(pid) + QLatin1Char('-') + QString::fromLatin1(QUrl::toPercentEncoding(role)) + QLatin1String(kSuffix);
}

bool parseName(const QString& name, qint64& pid, QString& role)
{
    if (!name.endsWith(QLatin1String(kSuffix)))
        return false;
    // The pid has no dash, so the first one ends it even when the role holds dashes; a dash at
    // index 0 means no pid.
    const int dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool ok = false;
    pid = name.left(dash).toLongLong(&ok);
    if (!ok)
        return false;
    // The part between the dash and ".sock": in "1234-remote%2C3.sock" (20 characters, dash at 4)
    // that is 10 characters from index 5, "remote%2C3".
    const QString encoded = name.mid(dash + 1, name.size() - dash - 1 - int(sizeof(kSuffix) - 1));
    role = QUrl::fromPercentEncoding(encoded.toLatin1());
    return true;
}

bool fillAddress(const QString& path, sockaddr_un& addr)
{
    const QByteArray native = QFile::encodeName(path);
    // A path that fills sun_path leaves no room for the terminating NUL, which the memset below
    // supplies.
    if (native.size() >= int(sizeof(addr.sun_path)))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    return true;
}

bool processGone(qint64 pid)
{
    // Signal 0 only checks existence; EPERM means a living process of another user, so only ESRCH
    // counts as gone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

InstanceBus::InstanceBus(Core& core) :
    core_(core)
{
}

InstanceBus::~InstanceBus()
{
    stop();
}

void InstanceBus::stop()
{
    std::thread receiver;
    {
        std::lock_guard lock(mutex_);
        // stopped_ also makes later join and broadcast calls return at once.
        if (stopped_)
            return;
        stopped_ = true;
        if (wakeFd_ >= 0) {
            const uint64_t one = 1;
            // An eventfd's counter cannot overflow from one write.
            [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof(one));
        }
        // Taking the thread out under the lock means a second stop finds nothing to join.
        receiver.swap(thread_);
    }
    // Joined outside the lock: the thread may be sending a reply, which
    // takes no lock, or posting to the core, which takes the core's.
    if (receiver.joinable())
        receiver.join();
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        QFile::remove(ownPath_);
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
}

void InstanceBus::join(const QString& stateDir, const QString& role)
{
    std::lock_guard lock(mutex_);
    // Once dir_ is set the bus is never set up again, even if binding failed below; broadcasts can
    // still be sent then.
    if (stopped_ || fd_ >= 0 || !dir_.isEmpty())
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
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0) {
        // Without a way to stop it, no thread is started at all.
        ::close(fd);
        ::unlink(addr.sun_path);
        return;
    }
    fd_ = fd;
    wakeFd_ = wakeFd;
    // The thread gets both descriptors by value, so it never reads fd_ or wakeFd_ and needs no
    // lock.
    thread_ = std::thread([this, fd, wakeFd] { receiveLoop(fd, wakeFd); });
}

void InstanceBus::receiveLoop(int fd, int wakeFd)
{
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // With no timeout, poll returns only for a datagram, the wake write, an error or a signal.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake signal wins over datagrams still queued; they are dropped.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0) {
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            continue;
        }
        sockaddr_un from;
        socklen_t fromLength = sizeof(from);
        // MSG_DONTWAIT keeps a readiness report with nothing to read from blocking the loop, where
        // the wake signal could no longer be seen. A datagram longer than the buffer is cut to its
        // first 256 KiB.
        const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return;
        }
        const QString text = QString::fromUtf8(buffer.data(), int(n));
        // Queries of the simulated peers are answered to the sender (the
        // control tool binds an address for that).
        if (const auto reply = SimPeer::handleControl(core_, text)) {
            // A sender with no bound address, such as broadcast's unbound socket, reports only the
            // address family, so there is nowhere to reply.
            if (fromLength > socklen_t(sizeof(sa_family_t)))
                ::sendto(fd, reply->constData(), size_t(reply->size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), fromLength);
            continue;
        }
        if (core_.simClients().handleControl(text))
            continue;
        if (busRelayable(text))
            core_.postGlobalEventText(text);
    }
}

int InstanceBus::broadcast(const QString& json, const QString& role, bool onlyOne)
{
    std::lock_guard lock(mutex_);
    if (stopped_ || dir_.isEmpty())
        return 0;
    const QByteArray payload = json.toUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int sent = 0;
    // Sorted by name, so with onlyOne the same instance is chosen among the same sockets each
    // time.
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
