// tessaro-sim '<json>' [role]: hands a control message for the simulated
// clients to every running instance of `role` ("cm" by default) through
// the instance bus. Exit code 0 when at least one instance took it.
// With "reply": true in the message, the answer of each instance (the
// simulated peers' input journals, for one) is printed, one line each,
// after the count; the wait for them ends after two seconds.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

QString stateDir()
{
    const QByteArray dir = qgetenv("TESSARO_STATE_DIR");
    if (!dir.isEmpty())
        return QFile::decodeName(dir);
    const QByteArray xdg = qgetenv("XDG_STATE_HOME");
    if (!xdg.isEmpty())
        return QFile::decodeName(xdg) + QStringLiteral("/vantiro");
    return QDir::homePath() + QStringLiteral("/.local/state/vantiro");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessaro-sim '<json>' [role]\n");
        return 2;
    }
    const QByteArray payload(argv[1]);
    const QString role = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("cm");
    const QString bus = stateDir() + QStringLiteral("/bus");
    const QString suffix = QLatin1Char('-') + QString::fromLatin1(QUrl::toPercentEncoding(role)) + QStringLiteral(".sock");
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 1;
    const bool wantsReply = QJsonDocument::fromJson(payload).object().value(QStringLiteral("reply")).toBool();
    if (wantsReply) {
        // An address of its own (Linux picks an abstract name) to be
        // answered at.
        sockaddr_un self;
        std::memset(&self, 0, sizeof(self));
        self.sun_family = AF_UNIX;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0) {
            ::close(fd);
            return 1;
        }
    }
    int sent = 0;
    for (const QString& name : QDir(bus).entryList({QStringLiteral("*") + suffix}, QDir::System)) {
        const QByteArray path = QFile::encodeName(bus + QLatin1Char('/') + name);
        sockaddr_un addr;
        if (path.size() >= int(sizeof(addr.sun_path)))
            continue;
        std::memset(&addr, 0, sizeof(addr));
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (::sendto(fd, payload.constData(), size_t(payload.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) >= 0)
            ++sent;
    }
    std::printf("%d\n", sent);
    std::fflush(stdout);
    std::vector<char> buffer(1 << 20);
    for (int answered = 0; wantsReply && answered < sent; ++answered) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0)
            break;
        std::printf("%.*s\n", int(n), buffer.data());
    }
    ::close(fd);
    return sent > 0 ? 0 : 1;
}
