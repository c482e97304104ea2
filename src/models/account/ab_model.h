#pragma once

#include "observable.h"
#include "peer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class AbCorePort;
class AbPushRound;
class AbUiPort;
class ApiServerHttp;
class ModelTimers;
class PeerTabModel;
class UserModel;

// The address book of the API-server user: devices, tag names and a colour
// per tag. Pulled after each refresh of the user, pushed when a change
// touches what the server keeps, cached in the core under the token's
// SHA-256, and, in the main instance, fed from recent sessions on a 500 ms
// tick.
//
// A push replaces the server's book, so a book is pushed only after a pull
// for the token signed in now returned a book: a failed pull, an answer
// that holds no book, the cache (which may be older than the server's) or
// another user's book in memory never reaches the server. A pull or cache
// that does not read leaves the book as it was.
//
// Nor does an older book replace a newer one: a pull answer that travelled
// while a push was accepted may be the book from before that push, so it
// is dropped and the book asked for again; a cache read that ends after a
// pull keeps the pulled book.
//
// Renames and password hashes that no push has carried yet stay pending,
// in memory and in the cache record beside the book ("pending_edits", a
// member older readers skip), so that they survive a quit and go with the
// next book pulled.
//
// One upload is on the wire at a time, each with the book as it is when it
// starts: a server may store overlapping uploads in any order, and the
// older one stored last would undo a newer change. A push asked for while
// one travels waits for the next upload, which every push asked for in the
// meantime shares.
class AbModel {
public:
    struct Services {
        std::shared_ptr<AbCorePort> core;
        std::shared_ptr<ApiServerHttp> http;
        std::shared_ptr<AbUiPort> ui;
        // Runs the tick when given (the main instance only).
        std::shared_ptr<ModelTimers> timers;
    };

    // Unbound (no core): every operation does nothing.
    AbModel();
    explicit AbModel(Services services);
    virtual ~AbModel();
    AbModel(const AbModel&) = delete;
    AbModel& operator=(const AbModel&) = delete;

    // The user gives the sign-in and is reset by a 401; the peer tab
    // decides whether a failed pull shows a toast.
    void setUserModel(UserModel* user) { user_ = user; }
    void setPeerTabModel(PeerTabModel* tabs) { tabs_ = tabs; }
    // A pull that gets no answer ends after this long; without an end,
    // `isPulling` would stay set and no later pull would ever start.
    void setPullTimeoutMs(int ms) { pullTimeoutMs_ = ms; }
    // A push that gets no answer fails after this long and stays pending.
    void setPushTimeoutMs(int ms) { pushTimeoutMs_ = ms; }

    rx::RxBool isPulling {false};
    rx::Observable<QString> pullErrorText;
    rx::Observable<QString> pushErrorText;
    rx::Observable<QStringList> tagNames;
    rx::Observable<QMap<QString, qint64>> tagColorValues;
    rx::Observable<std::vector<Peer>> bookPeers;
    bool takeAllRecentNext = true;
    bool syncBusy = false;
    qint64 tickCount = 0;
    bool cacheTried = false;

    QCoro::Task<> loadCache();
    QCoro::Task<> pullAb();
    // True when the server took the upload that carried the book as it was
    // when this was called (or later). A failure toast says so in a
    // sentence; what went wrong goes to the debug output. Pushes that
    // share an upload show its toast once.
    // Virtual so that the event routing can be tested on its own.
    virtual QCoro::Task<bool> pushAb(bool toastIfFail = true, bool toastIfSucc = true);
    // Whether an upload is on the wire now.
    bool isUploading() const { return uploading_ != nullptr; }
    QCoro::Task<> syncFromRecent(bool push = true);
    // Also kept as a pending edit until a push carried it: a rename made
    // before the book was loaded, or whose push failed, is laid over the
    // next book pulled and pushed with it.
    void changeAlias(const QString& alias, const QString& id);
    // The renames that no push has carried yet, as (id, alias).
    QList<QPair<QString, QString>> pendingAliases() const { return pendingAliases_; }
    // True when the record's hash changed. Kept pending as a rename is
    // while the book was not pulled (the record may be missing or stale
    // here), or until a push carried the change.
    virtual bool changePassword(const QString& id, const QString& hash);
    // The password hashes that no push has carried yet, as (id, hash).
    QList<QPair<QString, QString>> pendingHashes() const { return pendingHashes_; }
    // Empties the book, its tags and colours and the last push error, and
    // forgets that it was loaded: the user it belonged to is gone.
    void resetBook();
    // Whether the book in memory was loaded for the token stored now.
    bool loadedForCurrentToken() const;

    void tick();

    static void merge(const Peer& recent, Peer& book);
    static bool peerSyncEqual(const Peer& a, const Peer& b);
    bool shouldSyncAb() const;

    // The address-book JSON: "tags", "peers" in their upload form and
    // "tag_colors" as JSON text, in that order.
    QByteArray serialize() const;
    // The upload body {"data": <the address-book JSON as text>}.
    QByteArray uploadBody() const;
    // The lower-case hex SHA-256 of a token.
    static QString tokenDigest(const QString& token);

    // A read address book, before it replaces the one in memory.
    struct Book {
        QStringList tags;
        QMap<QString, qint64> colors;
        std::vector<Peer> peers;
    };
    // Throws std::runtime_error for a member of the wrong type and for a
    // book without a "peers" list (what is not a book must never stand for
    // an empty one); colours missing for a tag are chosen here.
    static Book readBook(const QJsonObject& data);

private:
    struct UploadResult {
        bool ok = false;
        QString error;
    };
    // Runs round, then each round that pushes asked for meanwhile.
    QCoro::Task<> uploadRounds(std::shared_ptr<AbPushRound> round);
    QCoro::Task<UploadResult> uploadOnce();
    QCoro::Task<> syncWithoutLock(bool push);
    QCoro::Task<std::vector<Peer>> getRecentPeers();
    void apply(Book book);
    // Lays the pending edits over the book in memory; true when one changed
    // a record. Over the server's book (settled), edits of records it lacks
    // and edits it already holds are done with; over the cache's, every
    // edit stays, since the server's book may differ.
    bool replayPending(bool settled = true);
    // Notes an edit for id under the token signed in now, in place of an
    // earlier one of the same kind; pending edits of another token go.
    void notePending(QList<QPair<QString, QString>>& list, const QString& id, const QString& value);
    void clearPending();
    // Takes the edits a cache record kept; those made since are newer.
    void restorePending(const QJsonObject& record, const QString& digest);
    // The cache record read: applies it and returns whether its edits now
    // need a push; throws for a record that does not read.
    bool takeCache(const QString& text, const QString& current);
    // Writes the book in memory and the pending edits; while the stored
    // record was not read yet, only once it was, lest an empty book in
    // memory replace it.
    void saveCache();
    QString token() const;
    QString translate(const QString& key) const;
    bool signedIn() const;

    Services s_;
    UserModel* user_ = nullptr;
    PeerTabModel* tabs_ = nullptr;
    int timer_ = 0;
    int pullTimeoutMs_ = 30000;
    int pushTimeoutMs_ = 30000;
    QList<QPair<QString, QString>> pendingAliases_;
    QList<QPair<QString, QString>> pendingHashes_;
    // The digest of the token the pending edits were made under.
    QString pendingFor_;
    // Pushes the server took; a pull answer that travelled while this grew
    // may hold the book from before one of them.
    quint64 acceptedPushes_ = 0;
    // The upload on the wire, and the next one that pushes asked for while
    // it travels wait for.
    std::shared_ptr<AbPushRound> uploading_;
    std::shared_ptr<AbPushRound> queued_;
    bool cacheReading_ = false;
    bool saveAfterCacheRead_ = false;
    // The digest of the token the book in memory belongs to; empty while
    // it was not loaded.
    QString loadedFor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
