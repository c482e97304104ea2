#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace testing {

// An X server of the test's own. The server picks a free display number
// itself and names it (-displayfd): test runs in other worktrees start
// theirs at the same moment, so looking for a free number first would
// race. Qt's clients find their fonts through fontconfig, which has the
// CJK font that scripts/deps installs, so Chinese texts draw in
// screenshots; `hasCjkFont()` tells a test whether that holds here.
// Every wait blocks without an event loop, so that a test may start the
// server before its QApplication exists.
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = QSize(1280, 800)) :
        screen_(screen) { }
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

    // Starts the server and waits until it takes connections; false (with
    // `error()`) when it did not within the time.
    bool start(int timeoutMs = 15000)
    {
        if (!display_.isEmpty())
            return true;
        if (!available())
            return fail(QStringLiteral("no Xvfb"));
        // Under load a server can name a number and still not be there for
        // clients (one stopping elsewhere removes what a new one made); a
        // second try on a fresh server costs less than a failed test.
        QDeadlineTimer deadline(timeoutMs);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(deadline))
                return true;
            if (deadline.hasExpired())
                break;
        }
        return false;
    }

    // ":N" once started, else empty.
    QString display() const { return display_; }
    QString error() const { return error_; }
    QSize screenSize() const { return screen_; }

    void stop()
    {
        display_.clear();
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(2000);
        }
    }

    // Whether fontconfig knows a font with Chinese glyphs.
    static bool hasCjkFont()
    {
        QProcess fc;
        fc.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=zh"), QStringLiteral("family")});
        return fc.waitForFinished(10000) && !fc.readAllStandardOutput().trimmed().isEmpty();
    }

private:
    bool startOnce(const QDeadlineTimer& deadline)
    {
        const QString size = QStringLiteral("%1x%2x24").arg(screen_.width()).arg(screen_.height());
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setStandardErrorFile(QProcess::nullDevice());
        // -noreset: by default the server resets when its last client goes,
        // and a reset drops every client still in its handshake. A test's
        // tools (xdotool, import) come and go while the program it started
        // is still connecting, and that program then ends with "could not
        // connect to display".
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(int(deadline.remainingTime())))
            return fail(QStringLiteral("Xvfb did not start: ") + server_.errorString());
        // The number comes once the server is ready for clients.
        QByteArray number;
        while (!number.contains('\n')) {
            if (deadline.hasExpired() || server_.state() != QProcess::Running)
                return fail(QStringLiteral("Xvfb named no display"));
            server_.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
            number += server_.readAllStandardOutput();
        }
        const QString n = QString::fromLatin1(number.trimmed());
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + n;
        while (!QFile::exists(socket)) {
            if (deadline.hasExpired())
                return fail(QStringLiteral("no socket for display :") + n);
            QThread::msleep(20);
        }
        // The socket file can be there before the server listens on it,
        // and a server can listen before it answers: wait for the answer to
        // a client's opening request.
        while (!acceptsClients(socket, deadline)) {
            if (deadline.hasExpired())
                return fail(QStringLiteral("display :") + n + QStringLiteral(" takes no clients"));
            QThread::msleep(50);
        }
        display_ = QLatin1Char(':') + n;
        return true;
    }

    // The X protocol's opening request over a plain socket, without Qt
    // objects or Xlib (the server may be started before the test's
    // application exists): true once the server answers it with success.
    static bool acceptsClients(const QString& socketPath, const QDeadlineTimer& deadline)
    {
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address {};
        if (path.size() >= int(sizeof(address.sun_path)))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (ok) {
            // Byte order 'l' (little-endian), protocol 11.0, no authorisation.
            const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            ok = ::send(fd, request, sizeof(request), MSG_NOSIGNAL) == ssize_t(sizeof(request));
        }
        if (ok) {
            // The first byte of the answer: 1 success, 0 failed, 2 authenticate.
            pollfd readable {fd, POLLIN, 0};
            const int waitMs = int(qBound<qint64>(1, deadline.remainingTime(), 2000));
            unsigned char status = 0;
            ok = ::poll(&readable, 1, waitMs) == 1 && ::recv(fd, &status, 1, 0) == 1 && status == 1;
        }
        ::close(fd);
        return ok;
    }

    bool fail(const QString& why)
    {
        error_ = why;
        stop();
        return false;
    }

    QSize screen_;
    QProcess server_;
    QString display_;
    QString error_;
};

} // namespace testing
