/*
 * Records calls from session models behind SessionCorePort and answers them from public fields the
 * test sets beforehand. Calls that carry a session id go through note, which also adds the id to
 * sessions; calls without one append straight to calls and leave sessions alone. Coroutine methods
 * return tasks built by done or answer, so a void call only records itself and a query hands back
 * the field's value as it was at the call. FakeSessionPorts puts this core and the other fakes
 * behind one SessionPorts.
 */
#pragma once

#include "session_core_port.h"
#include "session_ports.h"

#include "fake_ab_core.h"
#include "fake_server_core.h"
#include "file_fakes.h"
#include "input_fakes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <vector>

// A core that writes every call a session's models make into one list, as
// "operation argument ...", and answers from fields the test sets. The
// session ids it was asked about are kept apart, so that a test sees both
// what was asked and for which session.
class RecordingSessionCore : public SessionCorePort {
public:
    // Filled in call order with plain strings, so a test compares exact text such as
    // "sessionSetSize 800 600".
    QStringList calls;
    // A set, so it shows which sessions were touched but not how often or in what order.
    QSet<QUuid> sessions;

    // The answers.
    std::optional<QString> viewStyle = QStringLiteral("adaptive");
    // These defaults are what sessionGetViewStyle and sessionGetScrollStyle return until a test
    // changes them; std::nullopt models a core with no stored style.
    std::optional<QString> scrollStyle = QStringLiteral("scrollauto");
    // One table feeds sessionGetOption, mainGetPeerOptionSync and getLocalUiOption alike, so a key
    // set here answers all three, whatever the peer.
    QHash<QString, QString> options;
    QHash<QString, bool> toggles;
    bool useTexture = false;
    // Returned as is by every getNextTextureKey call; nothing advances it.
    int nextTextureKey = 7;
    // Stands in for the current RGBA frame: its size is what getRgbaSize reports, and an empty
    // vector makes getRgba return std::nullopt.
    std::vector<uint8_t> frame;

    QString sessionAddSync(QUuid id, const QString& peerId, bool isFileTransfer, bool isPortForward, bool isRdp,
                           const QString& switchUuid, bool forceRelay, const QString& password) override
    {
        // Each bool is written as 0 or 1, so a call for a remote desktop with relay forced reads
        // "sessionAddSync <peer> 0 0 1 <switch> 1 <password>".
        note(id, QStringLiteral("sessionAddSync %1 %2 %3 %4 %5 %6 %7").arg(peerId).arg(int(isFileTransfer)).arg(int(isPortForward)).arg(int(isRdp)).arg(switchUuid).arg(int(forceRelay)).arg(password));
        return {};
    }
    BriskoStream<EventToUI> sessionStart(QUuid id, const QString& peerId) override
    {
        // Recorded before the stream is built, so the start shows in calls even though the
        // returned stream has already failed.
        note(id, QStringLiteral("sessionStart ") + peerId);
        // A stream that ends at once: the test feeds events to the
        // dispatcher itself.
        return BriskoStream<EventToUI>::failed(BridgeError(QStringLiteral("FAKE"), QStringLiteral("no stream")));
    }
    QCoro::Task<> sessionClose(QUuid id) override { return done(id, QStringLiteral("sessionClose")); }
    QCoro::Task<> sessionReconnect(QUuid id, bool forceRelay) override
    {
        return done(id, QStringLiteral("sessionReconnect %1").arg(int(forceRelay)));
    }
    QCoro::Task<> sessionLogin(QUuid id, const QString& osUsername, const QString& osPassword, const QString& password,
                               bool remember) override
    {
        return done(id, QStringLiteral("sessionLogin %1 %2 %3 %4").arg(osUsername, osPassword, password).arg(int(remember)));
    }
    QCoro::Task<> sessionInputOsPassword(QUuid id) override { return done(id, QStringLiteral("sessionInputOsPassword")); }
    QCoro::Task<> sessionOnWaitingForImageDialogShow(QUuid id) override
    {
        return done(id, QStringLiteral("sessionOnWaitingForImageDialogShow"));
    }
    QCoro::Task<> sessionSwitchSides(QUuid id) override { return done(id, QStringLiteral("sessionSwitchSides")); }
    QCoro::Task<> sessionRefresh(QUuid id) override { return done(id, QStringLiteral("sessionRefresh")); }
    QCoro::Task<> sessionSetSize(QUuid id, quint64 width, quint64 height) override
    {
        return done(id, QStringLiteral("sessionSetSize %1 %2").arg(width).arg(height));
    }

    QCoro::Task<std::optional<QString>> sessionGetOption(QUuid id, const QString& key) override
    {
        note(id, QStringLiteral("sessionGetOption ") + key);
        // An absent key yields std::nullopt, unlike the synchronous lookups below, which give an
        // empty string.
        return answer(options.contains(key) ? std::optional<QString>(options.value(key)) : std::nullopt);
    }
    bool sessionGetToggleOptionSync(QUuid id, const QString& key) override
    {
        note(id, QStringLiteral("sessionGetToggleOptionSync ") + key);
        return toggles.value(key);
    }
    QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid id) override
    {
        note(id, QStringLiteral("sessionGetViewStyle"));
        return answer(viewStyle);
    }
    QCoro::Task<> sessionSetViewStyle(QUuid id, const QString& style) override
    {
        return done(id, QStringLiteral("sessionSetViewStyle ") + style);
    }
    QCoro::Task<std::optional<QString>> sessionGetScrollStyle(QUuid id) override
    {
        note(id, QStringLiteral("sessionGetScrollStyle"));
        return answer(scrollStyle);
    }
    QCoro::Task<> sessionSetUiOption(QUuid id, const QString& value) override
    {
        return done(id, QStringLiteral("sessionSetUiOption ") + value);
    }
    QString mainGetPeerOptionSync(const QString& peerId, const QString& key) override
    {
        calls << QStringLiteral("mainGetPeerOptionSync %1 %2").arg(peerId, key);
        return options.value(key);
    }
    QString getLocalUiOption(const QString& key) override
    {
        calls << QStringLiteral("getLocalUiOption ") + key;
        return options.value(key);
    }
    QCoro::Task<> mainLoadRecentPeers() override
    {
        calls << QStringLiteral("mainLoadRecentPeers");
        co_return;
    }
    qint64 versionToNumber(const QString& version) override
    {
        calls << QStringLiteral("versionToNumber ") + version;
        // Joins the dot-separated parts in base 1000: "1.2.3" gives ((0*1000 + 1)*1000 + 2)*1000 +
        // 3 = 1002003. A part that is not a number counts as 0, as QString::toLongLong returns 0
        // on failure.
        qint64 n = 0;
        for (const QString& part : version.split(QLatin1Char('.')))
            n = n * 1000 + part.toLongLong();
        return n;
    }

    bool mainUseTextureRender() override
    {
        calls << QStringLiteral("mainUseTextureRender");
        return useTexture;
    }
    quint64 getRgbaSize(QUuid id) override
    {
        note(id, QStringLiteral("getRgbaSize"));
        return frame.size();
    }
    std::optional<std::span<const uint8_t>> getRgba(QUuid id, quint64 size) override
    {
        // The requested size is only logged; the span covers the whole frame regardless.
        note(id, QStringLiteral("getRgba %1").arg(size));
        if (frame.empty())
            return std::nullopt;
        // The span points into frame's own storage, so it stays valid only while the test leaves
        // frame unchanged.
        return std::span<const uint8_t>(frame.data(), frame.size());
    }
    void nextRgba(QUuid id) override { note(id, QStringLiteral("nextRgba")); }
    int getNextTextureKey() override
    {
        calls << QStringLiteral("getNextTextureKey");
        return nextTextureKey;
    }
    void registerTexture(QUuid id, quint64 pointer) override
    {
        // A non-zero pointer is logged as a placeholder so the recorded text does not depend on
        // the address passed.
        note(id, pointer ? QStringLiteral("registerTexture <pointer>") : QStringLiteral("registerTexture 0"));
    }

    QCoro::Task<> setEventCallback(EventHandler handler) override
    {
        calls << QStringLiteral("setEventCallback");
        eventCallback = std::move(handler);
        co_return;
    }
    QString translate(const QString& key) override
    {
        calls << QStringLiteral("translate ") + key;
        return key;
    }
    QCoro::Task<bool> invokeMethod() override
    {
        calls << QStringLiteral("invokeMethod");
        co_return false;
    }

    // The calls, forgotten.
    QStringList take()
    {
        // Only calls is reset; sessions keeps every id seen so far.
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    // Held so a test can drive events through the handler the session registered, as a real core
    // would.
    EventHandler eventCallback;

private:
    void note(QUuid id, const QString& call)
    {
        sessions.insert(id);
        calls << call;
    }
    QCoro::Task<> done(QUuid id, QString call)
    {
        note(id, call);
        co_return;
    }
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> value) { co_return value; }
};

// Every port of a session over fakes; the media ports stay unbound (their
// models then ask nothing).
struct FakeSessionPorts {
    // Each member is a fresh fake per FakeSessionPorts, so separate instances share nothing.
    std::shared_ptr<RecordingSessionCore> core = std::make_shared<RecordingSessionCore>();
    std::shared_ptr<RecordingInputCore> input = std::make_shared<RecordingInputCore>();
    std::shared_ptr<FakeFileCore> files = std::make_shared<FakeFileCore>();
    std::shared_ptr<FakeAbCore> ab = std::make_shared<FakeAbCore>();
    std::shared_ptr<FakeServerCore> server = std::make_shared<FakeServerCore>();

    // Copies the shared pointers, so a session built from the result and the test reach the same
    // fakes, and calling it again yields ports over the same objects.
    SessionPorts ports() const
    {
        // Quality, recording, dialogs, timers, shell and plugins stay null:
        // the models under test go on without them.
        SessionPorts p;
        p.core = core;
        p.input = input;
        p.files = files;
        p.ab = ab;
        p.server = server;
        return p;
    }
};
