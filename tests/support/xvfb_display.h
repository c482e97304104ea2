#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QThread>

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
        const QString size = QStringLiteral("%1x%2x24").arg(screen_.width()).arg(screen_.height());
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QDeadlineTimer deadline(timeoutMs);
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
        display_ = QLatin1Char(':') + n;
        return true;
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
