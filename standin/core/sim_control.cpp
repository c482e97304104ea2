// tessaro-sim '<json>' [role]: hands a control message for the simulated
// clients to every running instance of `role` ("cm" by default) through
// the instance bus. Exit code 0 when at least one instance took it.
#include <QDir>
#include <QFile>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    ::close(fd);
    std::printf("%d\n", sent);
    return sent > 0 ? 0 : 1;
}
