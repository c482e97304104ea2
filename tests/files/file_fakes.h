/*
 * Test doubles for the file manager's two ports. FakeFileCore writes each core call as one text
 * line into calls and answers reads from maps the test fills. FakeSession stands for a live peer
 * session with a fixed id, a platform name and a dialog that hands out scripted answers. Tests
 * give both to the model, drive it, then compare calls or callsStarting(prefix) with the lines
 * they expect. A remote read can be held suspended in heldReads until releaseRemoteReads() resumes
 * it, so a test can act while a listing is still pending.
 */
#pragma once

#include "fake_timers.h"
#include "file_core_port.h"
#include "file_session_port.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>

// Records every core call as one line; answers from tables the test fills.
class FakeFileCore : public FileCorePort {
public:
    // One line per call, in call order; tests compare these exact formats, so changing one breaks
    // their expected strings. sessionGetPeerOption is the one override here that logs nothing.
    QStringList calls;
    QString home = QStringLiteral("/home/me");
    QHash<QString, QString> peerOptions;
    // A path missing from this map makes sessionReadLocalDirSync throw, after the readLocal line
    // has already been logged.
    QHash<QString, QString> localListings; // path -> JSON
    // Called with the path on each remote read that does not fail, before any hold takes effect.
    std::function<void(const QString& path)> onReadRemote;
    // When true, remote reads throw after logging, so a failed read still shows as a readRemote
    // line.
    bool failReadRemote = false;
    // While set, a remote read's call does not return until
    // releaseRemoteReads(): a core that holds the caller while it lists.
    bool holdRemoteReads = false;
    // Callers parked by held remote reads, resumed in arrival order only by releaseRemoteReads.
    std::vector<std::coroutine_handle<>> heldReads;

    void releaseRemoteReads()
    {
        // The flag is cleared before resuming, so a resumed caller that reads again is not parked
        // anew; exchange empties the vector first, so the loop never walks a list that a resumed
        // coroutine appends to.
        holdRemoteReads = false;
        for (std::coroutine_handle<> h : std::exchange(heldReads, {}))
            h.resume();
    }

    // Writes a bool as the words true or false inside logged lines.
    static QString b(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

    QCoro::Task<QString> mainGetHomeDir() override
    {
        calls << QStringLiteral("mainGetHomeDir");
        co_return home;
    }
    QCoro::Task<QString> sessionGetPeerOption(QUuid, QString name) override
    {
        co_return peerOptions.value(name);
    }
    QCoro::Task<> sessionPeerOption(QUuid, QString name, QString value) override
    {
        calls << QStringLiteral("sessionPeerOption %1=%2").arg(name, value);
        peerOptions.insert(name, value);
        co_return;
    }
    QCoro::Task<QString> sessionReadLocalDirSync(QUuid, QString path, bool) override
    {
        // Logged before the lookup, so a read of an unknown folder still appears in calls.
        calls << QStringLiteral("readLocal ") + path;
        if (!localListings.contains(path))
            throw std::runtime_error("no such folder");
        co_return localListings.value(path);
    }
    QCoro::Task<> sessionReadRemoteDir(QUuid, QString path, bool) override
    {
        calls << QStringLiteral("readRemote ") + path;
        if (failReadRemote)
            throw std::runtime_error("send failed");
        if (onReadRemote)
            onReadRemote(path);
        if (holdRemoteReads) {
            // An awaiter that always suspends and stores the handle; nothing resumes it but
            // releaseRemoteReads.
            struct Held {
                FakeFileCore* core;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) { core->heldReads.push_back(h); }
                void await_resume() const noexcept { }
            };
            co_await Held {this};
        }
        co_return;
    }
    QCoro::Task<> sessionSendFiles(QUuid, int actId, QString path, QString to, bool includeHidden, bool isRemote) override
    {
        calls << QStringLiteral("send %1 %2 -> %3 hidden=%4 remote=%5").arg(actId).arg(path, to, b(includeHidden), b(isRemote));
        co_return;
    }
    QCoro::Task<> sessionAddJob(QUuid, int actId, QString path, QString to, int fileNum, bool includeHidden, bool isRemote) override
    {
        calls << QStringLiteral("addJob %1 %2 -> %3 n=%4 hidden=%5 remote=%6").arg(actId).arg(path, to).arg(fileNum).arg(b(includeHidden), b(isRemote));
        co_return;
    }
    QCoro::Task<> sessionCancelJob(QUuid, int actId) override
    {
        calls << QStringLiteral("cancel %1").arg(actId);
        co_return;
    }
    QCoro::Task<> sessionResumeJob(QUuid, int actId, bool isRemote) override
    {
        calls << QStringLiteral("resume %1 remote=%2").arg(actId).arg(b(isRemote));
        co_return;
    }
    QCoro::Task<> sessionCreateDir(QUuid, int actId, QString path, bool isRemote) override
    {
        calls << QStringLiteral("createDir %1 %2 remote=%3").arg(actId).arg(path, b(isRemote));
        co_return;
    }
    QCoro::Task<> sessionSetConfirmOverrideFile(QUuid, int actId, int fileNum, bool needOverride, bool remember, bool isUpload) override
    {
        calls << QStringLiteral("confirm %1 n=%2 override=%3 remember=%4 upload=%5").arg(actId).arg(fileNum).arg(b(needOverride), b(remember), b(isUpload));
        co_return;
    }
    // The escaped prefix is anchored at the start, so backslashes or dots in it match literally;
    // for example "read" picks both readLocal and readRemote lines.
    QStringList callsStarting(const QString& prefix) const { return calls.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))); }
};

// A session that is there, with a peer platform and a scripted dialog.
class FakeSession : public FileSessionPort {
public:
    // When false, exists() reports false and sessionId() throws.
    bool alive = true;
    QString platform = QStringLiteral("Windows");
    // dialogs counts shown confirm dialogs; dismissed counts calls to dismissAllDialogs.
    int dialogs = 0;
    int dismissed = 0;
    // For each shown dialog, in order, the path and the remember flag it was opened with.
    QStringList dialogPaths;
    QList<bool> rememberShown;
    // Answers in order; an empty queue answers Skip unticked.
    std::deque<ConfirmAnswer> answers;

    bool exists() override { return alive; }
    QUuid sessionId() override
    {
        if (!alive)
            throw std::runtime_error("session is gone");
        // Every live call returns this one fixed id; the fake core ignores the id it is given in
        // any case.
        return QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    }
    QString peerPlatform() override { return platform; }
    void dismissAllDialogs() override { ++dismissed; }
    QCoro::Task<ConfirmAnswer> showFileConfirmDialog(QString, QString path, bool, bool remember) override
    {
        ++dialogs;
        dialogPaths << path;
        rememberShown << remember;
        // Stays default-constructed when the queue is empty.
        ConfirmAnswer a;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        co_return a;
    }
};
