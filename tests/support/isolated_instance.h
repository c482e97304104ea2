#pragma once

#include "child_processes.h"
#include "wait_until.h"

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

namespace testing {

// A program or library built beside the test (the build's bin folder).
inline QString built(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// The mean colour of the 7 x 7 square around a point of a picture, so that
// an anti-aliased edge or a glyph does not decide; invalid on a null
// picture.
inline QColor meanColourAt(const QImage& picture, int x, int y)
{
    if (picture.isNull())
        return {};
    int r = 0, g = 0, b = 0, n = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor c = picture.pixelColor(x + dx, y + dy);
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    return QColor(r / n, g / n, b / n);
}

// A program instance a test starts under its own X server, with a home,
// a core state folder and XDG folders of its own below `root`: nothing of
// the user's session, keychain or of another test's run reaches it. The
// tools a test drives it with (xdotool, xclip, import) run with the same
// environment, so they talk to the same X server.
class IsolatedInstance {
public:
    IsolatedInstance(const QString& program, const QString& root, const QString& display) :
        program_(program),
        root_(root)
    {
        QDir(root).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("TESSARO_STATE_DIR"), path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("xstate")));
        // No keychain: a sign-in stays in memory.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }
    ~IsolatedInstance() { stop(); }
    IsolatedInstance(const IsolatedInstance&) = delete;
    IsolatedInstance& operator=(const IsolatedInstance&) = delete;

    // What the instance and the tools get; a test may change it before
    // start().
    QProcessEnvironment env;

    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    QString program() const { return program_; }
    QProcess& process() { return process_; }
    // The program's process: the one started, or the child of the launcher
    // (startThrough) that runs a program of that name; 0 while none does.
    qint64 pid() const
    {
        if (!launched_)
            return process_.processId();
        const QList<int> programs = running() ? childrenOf(process_.processId(), program_, true) : QList<int> {};
        if (!programs.contains(int(programPid_)))
            programPid_ = programs.isEmpty() ? 0 : programs.first();
        return programPid_;
    }
    // Whether the process started (the launcher, with startThrough) runs.
    bool running() const { return process_.state() == QProcess::Running; }

    bool start(const QStringList& args = {})
    {
        window_.clear();
        launched_ = false;
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program_, args);
        return process_.waitForStarted(30000);
    }

    // Starts the instance through a launcher that starts the program as a
    // child and stays beside it (as scripts/start does); pid() is the
    // program's, running() and output() are the launcher's.
    bool startThrough(const QString& launcher, const QStringList& args = {})
    {
        window_.clear();
        launched_ = true;
        programPid_ = 0;
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(launcher, args);
        return process_.waitForStarted(30000);
    }

    // The instance's visible windows, oldest first.
    QStringList visibleWindows() const
    {
        if (pid() == 0)
            return {};
        return query({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid())})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The instance's largest visible window of at least `atLeast`; empty
    // when it shows none. Besides its windows the program maps one of a
    // single pixel now and then, which may come first in the list.
    QString largestWindow(QSize atLeast = QSize(100, 100)) const
    {
        static const QRegularExpression geometry(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        QString best;
        qint64 bestArea = 0;
        for (const QString& id : visibleWindows()) {
            const auto m = geometry.match(query({QStringLiteral("getwindowgeometry"), id}));
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
            if (!m.hasMatch() || w < atLeast.width() || h < atLeast.height() || qint64(w) * h <= bestArea)
                continue;
            best = id;
            bestArea = qint64(w) * h;
        }
        return best;
    }

    // Waits for the instance's window (its largest visible one, of a usable
    // size) and keeps it as window(); empty when none came within the time.
    // A loaded machine takes long to start a program: the time is generous,
    // the wait ends as soon as the window is there.
    QString waitForWindow(int ms = 60000, QSize atLeast = QSize(100, 100))
    {
        waitUntil([&] { return !(window_ = largestWindow(atLeast)).isEmpty() || !running(); }, ms);
        return window_;
    }
    QString window() const { return window_; }

    // Everything the instance printed so far.
    QByteArray output() { return output_ += process_.readAll(); }

    // A tool's standard output, trimmed.
    QString run(const QString& tool, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // xdotool's answer to a question about the windows. A window of any
    // client that goes away while xdotool walks the windows ends it with an
    // X error (BadWindow) and a partial answer; a program that opens and
    // closes windows (menus, tooltips, the tools' own) makes that happen
    // under load, so the question is asked again.
    QString query(const QStringList& args) const
    {
        QString out;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xdotool"), args);
            p.waitForFinished(30000);
            out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            if (!p.readAllStandardError().contains("X Error"))
                break;
        }
        return out;
    }

    // A press of the left button at a point of a window of the instance
    // (window() unless told), in the window's own coordinates.
    void click(int x, int y, const QString& window = {}) const
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window.isEmpty() ? window_ : window, QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }

    // A window of the instance (window() unless told) as it is drawn now;
    // null when it could not be taken.
    QImage picture(const QString& window = {}) const
    {
        const QString id = window.isEmpty() ? window_ : window;
        // Without a window import waits for the user to pick one.
        if (id.isEmpty())
            return {};
        const QString file = path(QStringLiteral("window.png"));
        QFile::remove(file);
        run(QStringLiteral("import"), {QStringLiteral("-window"), id, file});
        return QImage(file);
    }

    // A control message to the simulated peers of one of the instance's
    // remote-desktop windows (the core's role "remote," and its kit window
    // id), with the stand-in's tool beside the program; gives the sessions
    // that window's core answers with, each with its peer's input journal
    // (see sim_journal.h). Empty when the window does not answer.
    QJsonArray simSessions(int windowId, QJsonObject message = {{QStringLiteral("sim"), QStringLiteral("input_journal")}}) const
    {
        message.insert(QStringLiteral("reply"), true);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QFileInfo(program_).dir().filePath(QStringLiteral("tessaro-sim")),
                {QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)), QStringLiteral("remote,%1").arg(windowId)});
        if (!p.waitForFinished(10000))
            return {};
        QJsonArray sessions;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            for (const QJsonValue& session : QJsonDocument::fromJson(line).object().value(QStringLiteral("sessions")).toArray())
                sessions.append(session);
        return sessions;
    }

    // Gives this test process the instance's environment, for a test that
    // plays a part of the program itself: the windows the kit's host
    // starts from here then share the instance's X server and folders.
    void shareEnvironment() const
    {
        const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        for (const QString& key : outside.keys())
            if (!env.contains(key))
                qunsetenv(key.toLocal8Bit().constData());
        for (const QString& key : env.keys())
            qputenv(key.toLocal8Bit().constData(), env.value(key).toLocal8Bit());
    }

    // The window processes the instance started.
    QList<int> children() const { return running() ? childrenOf(pid(), program_) : QList<int> {}; }

    // Ends the instance and the window processes it started; what it
    // printed stays in output().
    void stop()
    {
        if (!running())
            return;
        stopWithWindows(process_, program_);
        output();
    }

private:
    QString program_;
    QString root_;
    QProcess process_;
    QString window_;
    QByteArray output_;
    bool launched_ = false;
    mutable qint64 programPid_ = 0;
};

} // namespace testing
