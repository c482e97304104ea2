/*
 * Runs the process's single core: the state folder and its JSON stores, a registry of operation
 * handlers, per-session frames, global event streams, and a journal with one-shot canned answers
 * for tests. Every call goes through run(), which under the core's mutex takes first a queued raw
 * answer, then a queued failure, then a deferred, answered-later or plain handler, and falls back
 * to the result type's default when no handler exists. handleAsync, handleSync and handleStream
 * turn that outcome into a posted message or a sync return; errors are posted as [1, code,
 * message, null] and a stream's end as [2].
 */
#include "core.h"
#include "sim_files.h"
#include "sim_peer.h"
#include "sim_tunnel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace {

QString defaultStateDir()
{
    // TESSARO_STATE_DIR wins, then XDG_STATE_HOME with "/vantiro" appended, then
    // ~/.local/state/vantiro.
    const QByteArray dir = qgetenv("TESSARO_STATE_DIR");
    if (!dir.isEmpty())
        return QFile::decodeName(dir);
    const QByteArray xdg = qgetenv("XDG_STATE_HOME");
    if (!xdg.isEmpty())
        return QFile::decodeName(xdg) + QStringLiteral("/vantiro");
    return QDir::homePath() + QStringLiteral("/.local/state/vantiro");
}

// store() picks a file by the StoreId's numeric value, so the order of this list has to follow
// that enum's.
const char* const kStoreFiles[] = {"options.json", "local.json", "user_default.json", "local_ui.json",
                                   "peers.json", "recent.json", "ab.json", "device.json"};

} // namespace

Core& Core::instance()
{
    // A function-local static: built on first use and destroyed at process exit.
    static Core core;
    return core;
}

Core::Core()
{
    stateDir_ = defaultStateDir();
    QDir().mkpath(stateDir_);
    // Owner-only access to the state folder.
    QFile::setPermissions(stateDir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* file : kStoreFiles)
        stores_.push_back(std::make_unique<JsonFileStore>(stateDir_ + QLatin1Char('/') + QLatin1String(file)));
    journalOn_ = qEnvironmentVariableIntValue("TESSARO_JOURNAL") != 0;
    // A window that was ended in the middle of a copy left its hidden
    // staging folders and temporary files; the next start takes them away.
    sweepStalePartials(stateDir_);

    // Every handler is registered in the constructor, before instance() returns and so before any
    // call can reach run().
    registerMainOps(registry_);
    registerPeerOps(registry_);
    registerUiOps(registry_);
    registerSessionOps(registry_);
    registerRemoteSessionOps(registry_);
    registerCmOps(registry_);
    registerInstallOps(registry_);
    registerPluginOps(registry_);
    registerForwardOps(registry_);
    registerFileSimOps(registry_);
}

// The one core of the process goes at exit, while threads of its own may
// still be at work: every one of them is stopped and joined before any of
// what it uses is destroyed. The bus's receiver first (each datagram posts
// to the core), then the simulated peers and tunnels of the sessions still
// open; the connect attempts' clock and the poster stop as their members go,
// in the order they are declared.
Core::~Core()
{
    bus_.stop();
    std::vector<std::shared_ptr<SimPeer>> peers;
    std::vector<std::shared_ptr<SimTunnel>> tunnels;
    {
        std::lock_guard lock(mutex_);
        for (Session& s : sessions_) {
            // Moving the peer out leaves the session with none.
            if (s.sim)
                peers.push_back(std::move(s.sim));
            for (const std::shared_ptr<SimTunnel>& t : std::as_const(s.tunnels))
                tunnels.push_back(t);
            s.tunnels.clear();
        }
    }
    // Outside the lock: a peer's thread takes it to deliver.
    for (const std::shared_ptr<SimPeer>& peer : peers)
        peer->stop();
    // The collected tunnels are released outside the lock as well.
    tunnels.clear();
    // Drops pending attempts so that none is reported while the core's members are destroyed.
    connectAttempts_.endAll();
}

JsonFileStore& Core::store(StoreId id)
{
    // Not bounds-checked: id has to be one of StoreId's values.
    return *stores_[size_t(id)];
}

Core::Session* Core::session(const QString& key)
{
    auto it = sessions_.find(key);
    // Points into the hash, so the pointer is meant to be used only while the lock is held and the
    // session stays in the map.
    return it == sessions_.end() ? nullptr : &it.value();
}

// Optional and event results default to an empty value rather than to an empty string or false.
CoreValue Core::defaultFor(ResultType type)
{
    switch (type) {
    case ResultType::Unit:
    case ResultType::OptString:
    case ResultType::OptBool:
        return CoreValue();
    case ResultType::String:
        return CoreValue(QString());
    case ResultType::Bool:
        return CoreValue(false);
    case ResultType::I32:
    case ResultType::I64:
    case ResultType::Usize:
        return CoreValue(qint64(0));
    case ResultType::F64:
        return CoreValue(0.0);
    case ResultType::StringList:
        return CoreValue(std::vector<CoreValue> {});
    case ResultType::EventToUi:
        return CoreValue();
    }
    // Reached only for a value outside the enum.
    return CoreValue();
}

namespace {

// A handler's throw becomes the call's failure: the core's own failures as
// they are, anything else as a CORE failure with its message.
template <typename Outcome, typename Run>
void failureInto(Outcome& out, Run&& run)
{
    // Exceptions that are neither CoreFailure nor std::exception are not caught here and reach the
    // caller.
    try {
        run();
    } catch (const CoreFailure& f) {
        out.kind = Outcome::Failure;
        out.failure = f;
    } catch (const std::exception& e) {
        out.kind = Outcome::Failure;
        out.failure = CoreFailure {QStringLiteral("CORE"), QString::fromUtf8(e.what())};
    }
}

} // namespace

Core::Outcome Core::run(const Call& call)
{
    std::lock_guard lock(mutex_);
    // Every call is journaled, whatever it is answered with, before any canned answer is consumed.
    if (journalOn())
        journal(call.toJson());
    Outcome out;
    // Canned answers are keyed by op name and each is used by the first matching call; a raw
    // answer is taken before a queued failure for the same op.
    if (auto it = rawNext_.find(call.op); it != rawNext_.end()) {
        out.kind = Outcome::Raw;
        out.value = it.value();
        rawNext_.erase(it);
        return out;
    }
    if (auto it = failNext_.find(call.op); it != failNext_.end()) {
        out.kind = Outcome::Failure;
        out.failure = it.value();
        failNext_.erase(it);
        return out;
    }
    if (const OpRegistry::DeferredHandler* deferred = registry_.findDeferred(call.op)) {
        failureInto(out, [&] {
            // The returned write step runs after run() has released the lock: at once for sync and
            // stream calls, and on the poster for async ones, ahead of the default answer.
            out.write = (*deferred)(*this, call);
            out.value = defaultFor(call.result);
        });
        return out;
    }
    if (const OpRegistry::LaterHandler* later = registry_.findAnsweredLater(call.op)) {
        failureInto(out, [&] {
            (*later)(*this, call);
            // Only marks the outcome; nothing is posted for it here.
            out.kind = Outcome::Later;
        });
        return out;
    }
    const OpRegistry::Handler* handler = registry_.find(call.op);
    if (!handler) {
        // An unknown op answers with its result type's default, not with an error.
        out.value = defaultFor(call.result);
        return out;
    }
    failureInto(out, [&] { out.value = (*handler)(*this, call); });
    return out;
}

void Core::handleAsync(Call&& call)
{
    Outcome out = run(call);
    switch (out.kind) {
    case Outcome::Raw:
        poster_.enqueue(call.port, std::move(out.value));
        break;
    case Outcome::Failure:
        postError(call.port, out.failure.code, out.failure.message);
        break;
    case Outcome::Later:
        break;
    case Outcome::Value:
        if (out.write) {
            // The write and its value travel in one job, so the write runs before the value is
            // handed back to be posted.
            poster_.enqueueWork(call.port, [write = std::move(out.write), value = std::move(out.value)]() mutable {
                write();
                return std::move(value);
            });
            break;
        }
        postSuccess(call.port, std::move(out.value));
        break;
    }
}

WireSyncReturn Core::handleSync(Call&& call)
{
    Outcome out = run(call);
    // Runs on the calling thread, outside the core's lock, before the return is built.
    if (out.write)
        out.write();
    switch (out.kind) {
    case Outcome::Raw:
        // A raw answer is returned as it is, without the [value, true] wrapping.
        return out.value.toObject();
    case Outcome::Failure:
        // A failure returns [message, false]; the code is not part of a sync answer.
        return CoreValue(std::vector<CoreValue> {out.failure.message, false}).toObject();
    case Outcome::Later: // not for sync calls: their answer is the return
    case Outcome::Value:
        break;
    }
    // For example, a String call with no handler returns ["", true].
    return CoreValue(std::vector<CoreValue> {std::move(out.value), true}).toObject();
}

void Core::handleStream(Call&& call)
{
    Outcome out = run(call);
    if (out.write)
        out.write();
    // A Value outcome posts nothing on a stream call.
    if (out.kind == Outcome::Raw)
        poster_.enqueue(call.port, std::move(out.value));
    else if (out.kind == Outcome::Failure)
        postError(call.port, out.failure.code, out.failure.message);
}

void Core::postSuccess(int64_t port, CoreValue value)
{
    poster_.enqueueSuccess(port, std::move(value));
}

void Core::postError(int64_t port, const QString& code, const QString& message)
{
    poster_.enqueue(port, CoreValue(std::vector<CoreValue> {qint64(1), code, message, CoreValue()}));
}

void Core::postEnd(int64_t port)
{
    poster_.enqueue(port, CoreValue(std::vector<CoreValue> {qint64(2)}));
}

int Core::postGlobalEventText(const CoreValue& json, const QString& appType)
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const GlobalStream& s : globalStreams_) {
        // An empty appType reaches every global stream; the count of streams sent to is returned.
        if (appType.isEmpty() || s.appType == appType) {
            postSuccess(s.port, json);
            ++n;
        }
    }
    return n;
}

int Core::postGlobalEvent(const QJsonObject& event, const QString& appType)
{
    // The event goes out as compact JSON text.
    return postGlobalEventText(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)), appType);
}

QString Core::deviceId()
{
    std::lock_guard lock(mutex_);
    JsonFileStore& device = store(StoreId::Device);
    QString id = device.text(QStringLiteral("id"));
    if (id.isEmpty()) {
        // Nine digits, the first not 0; kept for every later start.
        id = QString::number(QRandomGenerator::system()->bounded(100000000, 1000000000));
        // Inside update() the stored id is checked again: if the data already holds one, that one
        // is kept and returned in place of the newly drawn id.
        device.update([&](QJsonObject& data) {
            if (data.value(QStringLiteral("id")).toString().isEmpty())
                data.insert(QStringLiteral("id"), id);
            else
                id = data.value(QStringLiteral("id")).toString();
        });
    }
    return id;
}

QString Core::deviceUuid()
{
    std::lock_guard lock(mutex_);
    JsonFileStore& device = store(StoreId::Device);
    QString uuid = device.text(QStringLiteral("uuid"));
    if (uuid.isEmpty()) {
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The same second check as in deviceId().
        device.update([&](QJsonObject& data) {
            if (data.value(QStringLiteral("uuid")).toString().isEmpty())
                data.insert(QStringLiteral("uuid"), uuid);
            else
                uuid = data.value(QStringLiteral("uuid")).toString();
        });
    }
    return uuid;
}

QString Core::temporaryPassword()
{
    std::lock_guard lock(mutex_);
    // Made once on first request and kept only in memory, until renewed.
    if (tempPassword_.isEmpty())
        renewTemporaryPassword();
    return tempPassword_;
}

void Core::renewTemporaryPassword()
{
    std::lock_guard lock(mutex_);
    bool ok = false;
    int length = store(StoreId::Global).text(QStringLiteral("temporary-password-length")).toInt(&ok);
    // Only lengths 6, 8 and 10 are accepted; anything else, or no value, gives 6.
    if (!ok || (length != 6 && length != 8 && length != 10))
        length = 6;
    // 32 characters: the lower-case letters without l and o, and the digits 2 to 9; sizeof minus 1
    // leaves out the terminator.
    static const char chars[] = "abcdefghijkmnpqrstuvwxyz23456789";
    QString pw;
    for (int i = 0; i < length; ++i)
        pw += QLatin1Char(chars[QRandomGenerator::system()->bounded(int(sizeof(chars) - 1))]);
    tempPassword_ = pw;
}

bool Core::pushFrame(const QString& key, const QByteArray& bgra, int width, int height)
{
    int64_t port = 0;
    {
        std::lock_guard lock(mutex_);
        Session* s = session(key);
        if (!s)
            return false;
        // While a frame is marked ready, a new one goes to pending, replacing any pending one, and
        // the ready frame stays as it is.
        if (s->frameReady) {
            s->pending = std::make_tuple(bgra, width, height);
        } else {
            s->frame = bgra;
            s->width = width;
            s->height = height;
            s->frameReady = true;
        }
        port = s->streamPort;
    }
    // The [1] notice is posted outside the lock and only when the session has a stream port; true
    // means that the session exists, not that anyone was told.
    if (port)
        postSuccess(port, CoreValue(std::vector<CoreValue> {qint64(1)}));
    return true;
}

const uint8_t* Core::currentFrame(const QString& key)
{
    std::lock_guard lock(mutex_);
    Session* s = session(key);
    if (!s || !s->frameReady || s->frame.isEmpty())
        return nullptr;
    // Points into the session's buffer, so it is good only until that buffer changes or the
    // session is removed.
    return reinterpret_cast<const uint8_t*>(s->frame.constData());
}

void Core::setJournalEnabled(bool on)
{
    std::lock_guard lock(mutex_);
    journalOn_ = on;
}

void Core::journal(const QJsonObject& entry)
{
    std::lock_guard lock(mutex_);
    // Entries are recorded only while journaling is on.
    if (journalOn_)
        journal_.append(entry);
}

QJsonArray Core::journalEntries()
{
    std::lock_guard lock(mutex_);
    // Returns a copy of the journal.
    return journal_;
}

void Core::clearJournal()
{
    std::lock_guard lock(mutex_);
    journal_ = QJsonArray();
}

void Core::failNext(const QByteArray& op, CoreFailure failure)
{
    std::lock_guard lock(mutex_);
    // Replaces any failure already queued for the same op.
    failNext_.insert(op, std::move(failure));
}

void Core::answerNextRaw(const QByteArray& op, CoreValue raw)
{
    std::lock_guard lock(mutex_);
    rawNext_.insert(op, std::move(raw));
}

// Clears the test state and the sessions, but leaves the stores and the temporary password as they
// are.
void Core::reset()
{
    std::lock_guard lock(mutex_);
    journal_ = QJsonArray();
    failNext_.clear();
    rawNext_.clear();
    globalStreams_.clear();
    sessions_.clear();
    runtime_.clear();
    // Pending attempts are dropped along with the sessions.
    connectAttempts_.endAll();
}
