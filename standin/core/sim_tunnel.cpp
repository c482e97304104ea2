/*
 * Relays TCP connections accepted on a loopback port to a loopback target from one background
 * thread. The constructor checks both ports and the target, binds and listens, creates an eventfd
 * and starts run. The destructor signals the eventfd and joins the thread before closing both
 * descriptors, so run never sees them closed. run polls the eventfd, the listener and both sockets
 * of each Pair, copies data with pump, and passes an ended side on as a half-close.
 */
#include "sim_tunnel.h"

#include "call.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

// The target as a socket address; false for anything off the loopback.
bool targetAddress(const QString& host, int port, sockaddr_storage& out, socklen_t& length)
{
    std::memset(&out, 0, sizeof(out));
    const QByteArray h = host.trimmed().toLatin1();
    // An empty or "localhost" host maps to 127.0.0.1. Otherwise only numeric addresses are parsed,
    // so any other name returns false.
    if (h.compare("localhost", Qt::CaseInsensitive) == 0 || h.isEmpty()) {
        auto* a = reinterpret_cast<sockaddr_in*>(&out);
        a->sin_family = AF_INET;
        a->sin_port = htons(uint16_t(port));
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
        return true;
    }
    in_addr v4;
    if (inet_pton(AF_INET, h.constData(), &v4) == 1) {
        if ((ntohl(v4.s_addr) >> 24) != 127)
            return false;
        auto* a = reinterpret_cast<sockaddr_in*>(&out);
        a->sin_family = AF_INET;
        a->sin_port = htons(uint16_t(port));
        a->sin_addr = v4;
        length = sizeof(sockaddr_in);
        return true;
    }
    in6_addr v6;
    if (inet_pton(AF_INET6, h.constData(), &v6) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6))
            return false;
        auto* a = reinterpret_cast<sockaddr_in6*>(&out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(uint16_t(port));
        a->sin6_addr = v6;
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Copies what is waiting on `from` to `to`: 1 copied, 0 `from` ended its
// side, -1 a failure.
int pump(int from, int to)
{
    char buffer[16384];
    // Each call does one recv of at most 16384 bytes; the poll loop calls again while more data
    // waits.
    const ssize_t n = ::recv(from, buffer, sizeof(buffer), 0);
    if (n == 0)
        return 0;
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? 1 : -1;
    ssize_t sent = 0;
    // send may take only part of the buffer, so this loop repeats until all n bytes are sent.
    // MSG_NOSIGNAL makes a closed receiver an error return instead of SIGPIPE.
    while (sent < n) {
        const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        sent += w;
    }
    return 1;
}

// A relayed connection; a side that ended its sending is passed on as a
// half-close, and the pair goes once both sides ended.
struct Pair {
    int client;
    int target;
    bool clientDone = false;
    bool targetDone = false;
};

} // namespace

bool SimTunnel::isLoopbackHost(const QString& host)
{
    sockaddr_storage a;
    socklen_t l = 0;
    // Port 1 only fills targetAddress's port argument; the result depends on the host alone.
    return targetAddress(host, 1, a, l);
}

SimTunnel::SimTunnel(int localPort, const QString& remoteHost, int remotePort) :
    localPort_(localPort), host_(remoteHost), remotePort_(remotePort)
{
    if (!validPort(localPort))
        throw CoreFailure {QStringLiteral("PORT"), QStringLiteral("The local port %1 is outside 1-65535").arg(localPort)};
    if (!validPort(remotePort))
        throw CoreFailure {QStringLiteral("PORT"), QStringLiteral("The remote port %1 is outside 1-65535").arg(remotePort)};
    if (!isLoopbackHost(remoteHost))
        throw CoreFailure {QStringLiteral("TARGET"), QStringLiteral("The peer reaches no host %1: only its loopback is served").arg(remoteHost)};
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        throw CoreFailure {QStringLiteral("SOCKET"), QString::fromLocal8Bit(std::strerror(errno))};
    // A connection the forward carried leaves the port in TIME_WAIT for a
    // minute after it closed; the forward may listen there again at once,
    // as any server does. Another listener on the port still refuses it.
    const int reuse = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(localPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(listen_, 16) != 0) {
        const int e = errno;
        ::close(listen_);
        if (e == EADDRINUSE)
            throw CoreFailure {QStringLiteral("IN_USE"), QStringLiteral("The local port %1 is in use").arg(localPort)};
        throw CoreFailure {QStringLiteral("SOCKET"), QString::fromLocal8Bit(std::strerror(e))};
    }
    // The eventfd is how the destructor wakes run's poll, which otherwise waits with no timeout.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        ::close(listen_);
        throw CoreFailure {QStringLiteral("SOCKET"), QString::fromLocal8Bit(std::strerror(errno))};
    }
    // The thread starts last, once both descriptors exist, because run uses listen_ and wake_ at
    // once.
    thread_ = std::thread([this] { run(); });
}

SimTunnel::~SimTunnel()
{
    // Writing 1 makes the eventfd readable. run leaves its loop on any event in that slot, then
    // closes every remaining pair.
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof(one));
    if (thread_.joinable())
        thread_.join();
    ::close(wake_);
    ::close(listen_);
}

void SimTunnel::run()
{
    std::vector<Pair> pairs;
    auto closePair = [](const Pair& p) {
        ::close(p.client);
        ::close(p.target);
    };
    for (;;) {
        // The poll set is rebuilt each turn because pairs change. Slot 0 is wake_ and slot 1 the
        // listener; pair i then has its client at 2+2i and its target at 3+2i.
        std::vector<pollfd> fds;
        fds.push_back({wake_, POLLIN, 0});
        fds.push_back({listen_, POLLIN, 0});
        for (const Pair& p : pairs) {
            // A side that ended stays in the set with no requested events, so the slot indexes
            // stay fixed. A POLLHUP reported there is ignored, because side skips a done side.
            fds.push_back({p.client, short(p.clientDone ? 0 : POLLIN), 0});
            fds.push_back({p.target, short(p.targetDone ? 0 : POLLIN), 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Any other poll failure ends the loop, and every pair is closed below.
            break;
        }
        if (fds[0].revents)
            break;
        // Pairs first: the indexes of fds follow `pairs` as it was polled.
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair p = pairs[i];
            bool failed = false;
            auto side = [&](const pollfd& f, int from, int to, bool& done) {
                // POLLHUP and POLLERR also lead to a recv, so a hung-up or failed socket is read
                // through to its 0 or error result.
                if (failed || done || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    return;
                const int r = pump(from, to);
                if (r < 0) {
                    failed = true;
                } else if (r == 0) {
                    // The ended side is passed on: shutdown(SHUT_WR) on the other socket ends its
                    // sending, while data can still flow the other way.
                    done = true;
                    ::shutdown(to, SHUT_WR);
                }
            };
            side(fds[2 + 2 * i], p.client, p.target, p.clientDone);
            side(fds[3 + 2 * i], p.target, p.client, p.targetDone);
            // A failure on either side closes both sockets at once; otherwise the pair stays until
            // both sides ended.
            if (failed || (p.clientDone && p.targetDone))
                closePair(p);
            else
                kept.push_back(p);
        }
        // Closed pairs are dropped before the listener is handled, so a new pair is appended after
        // the indexes just used.
        pairs.swap(kept);
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept is skipped until the next poll turn.
            if (client < 0)
                continue;
            sockaddr_storage target;
            socklen_t length = 0;
            targetAddress(host_, remotePort_, target, length);
            const int out = ::socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The connect blocks, so the whole relay waits until the loopback target accepts or
            // refuses.
            if (out < 0 || ::connect(out, reinterpret_cast<sockaddr*>(&target), length) != 0) {
                // Nobody listens behind the peer: the connection ends at once.
                if (out >= 0)
                    ::close(out);
                ::close(client);
                continue;
            }
            pairs.push_back({client, out, false, false});
        }
    }
    // Reached on the wake signal or a poll failure. Each remaining pair is closed here; the
    // listener and the eventfd are closed by the destructor.
    for (const Pair& p : pairs)
        closePair(p);
}
