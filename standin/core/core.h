#pragma once

#include "call.h"
#include "connect_attempts.h"
#include "instance_bus.h"
#include "json_file_store.h"
#include "op_registry.h"
#include "poster.h"
#include "sim_clients.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class SimPeer;
class SimTunnel;

// The stand-in core of one process: its option stores, this device's
// identity, the event streams it serves and the sessions it holds.
class Core {
public:
    enum class StoreId { Global,
                         Local,
                         UserDefault,
                         LocalUi,
                         Peers,
                         Recent,
                         AddressBook,
                         Device };

    struct Session {
        QString peerId;
        int64_t streamPort = 0;
        bool isFileTransfer = false;
        bool isPortForward = false;
        // Frames: the one the UI may be reading stays valid until it calls
        // sessionNextRgba; a newer one waits as pending until then.
        QByteArray frame;
        int width = 0;
        int height = 0;
        bool frameReady = false;
        std::optional<std::tuple<QByteArray, int, int>> pending;
        quint64 texture = 0;
        QHash<QString, QString> options;
        QHash<QString, bool> toggles;
        // The simulated peer of a remote-desktop session, when enabled.
        std::shared_ptr<SimPeer> sim;
        // The listeners of a port-forward session by local port; they stop
        // when the session goes.
        QMap<int, std::shared_ptr<SimTunnel>> tunnels;
    };

    struct GlobalStream {
        int64_t port;
        QString appType;
    };

    static Core& instance();

    // Operation exports land here.
    void handleAsync(Call&& call);
    WireSyncReturn handleSync(Call&& call);
    void handleStream(Call&& call);

    Poster& poster() { return poster_; }
    void postSuccess(int64_t port, CoreValue value);
    void postError(int64_t port, const QString& code, const QString& message);
    void postEnd(int64_t port);
    // Posts an event to the global streams of this process, all of them or
    // those opened under `appType`; returns how many got it.
    int postGlobalEvent(const QJsonObject& event, const QString& appType = {});
    // The event as JSON text, a QString or already in UTF-8 (CoreValue::Utf8).
    int postGlobalEventText(const CoreValue& json, const QString& appType = {});

    // Everything below is guarded by mutex().
    std::recursive_mutex& mutex() { return mutex_; }
    JsonFileStore& store(StoreId id);
    QString stateDir() const { return stateDir_; }
    QHash<QString, Session>& sessions() { return sessions_; }
    Session* session(const QString& key);
    std::vector<GlobalStream>& globalStreams() { return globalStreams_; }
    QHash<QString, QString>& runtime() { return runtime_; }
    SimClients& simClients() { return simClients_; }
    // Remote-desktop sessions without a simulated peer: their peer cannot
    // be reached.
    ConnectAttempts& connectAttempts() { return connectAttempts_; }
    // The datagram bus between this user's window instances.
    InstanceBus& bus() { return bus_; }

    QString deviceId();
    QString deviceUuid();
    QString temporaryPassword();
    void renewTemporaryPassword();

    // Frames of a session, produced by the test hooks or a simulated peer.
    bool pushFrame(const QString& key, const QByteArray& bgra, int width, int height);
    const uint8_t* currentFrame(const QString& key);

    // Test hooks.
    void setJournalEnabled(bool on);
    void journal(const QJsonObject& entry);
    // Whether calls are journaled: an entry is only made then, since
    // making it costs more than most calls.
    bool journalOn() const { return journalOn_.load(std::memory_order_relaxed); }
    QJsonArray journalEntries();
    void clearJournal();
    void failNext(const QByteArray& op, CoreFailure failure);
    void answerNextRaw(const QByteArray& op, CoreValue raw);
    void reset();

private:
    Core();
    ~Core();
    static CoreValue defaultFor(ResultType type);
    // The raw answer, failure or handler result for a call.
    struct Outcome {
        enum { Value,
               Failure,
               Raw,
               Later } kind // the handler's work posts the answer
            = Value;
        CoreValue value;
        CoreFailure failure;
        // A deferred handler's write, run before the reply goes out.
        OpRegistry::Write write;
    };
    Outcome run(const Call& call);

    std::recursive_mutex mutex_;
    QString stateDir_;
    std::vector<std::unique_ptr<JsonFileStore>> stores_;
    OpRegistry registry_;
    Poster poster_;
    QHash<QString, Session> sessions_;
    std::vector<GlobalStream> globalStreams_;
    QHash<QString, QString> runtime_;
    QString tempPassword_;
    std::atomic<bool> journalOn_ {false};
    QJsonArray journal_;
    QHash<QByteArray, CoreFailure> failNext_;
    QHash<QByteArray, CoreValue> rawNext_;
    SimClients simClients_ {*this};
    // Near the end: its thread ends before the rest of the core goes.
    ConnectAttempts connectAttempts_ {*this};
    // Last of all: stopped first (and again by ~Core before anything else).
    InstanceBus bus_ {*this};
};
