#include "ab_model.h"

#include "ab_core_port.h"
#include "ab_push_round.h"
#include "ab_ui_port.h"
#include "api_server_http.h"
#include "detached_task.h"
#include "flat_json.h"
#include "formatting.h"
#include "gzip_codec.h"
#include "model_timers.h"
#include "outside_text.h"
#include "peer_tab_model.h"
#include "user_model.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtDebug>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

const QString kToken = QStringLiteral("access_token");
constexpr int kAddressBookTab = 3;
// Longer upload texts go compressed.
constexpr int kCompressAbove = 1024;
// A pull answer overtaken by a push is asked for again this many times;
// after that the book in memory, which the server took last, stays.
constexpr int kRepullsAfterPush = 3;
const QString kPendingEdits = QStringLiteral("pending_edits");

// One JSON value as text, escaped the way the JSON writer does it.
QByteArray encode(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool isNullText(const QString& text)
{
    return text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

QString errorValueText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    return QString::fromUtf8(encode(v));
}

// An answer that is neither empty nor "null", read as a JSON object; what
// does not read fails with the text itself when it is short, else with the
// decoder's reason, behind the status unless that is 200.
QJsonObject jsonDecodeResp(const QString& text, int status)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    const QString reason = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    const QString shown = (text.size() >= 1 && text.size() <= 127) ? text : reason;
    if (status == 200)
        throw std::runtime_error(shown.toStdString());
    throw std::runtime_error(QStringLiteral("HTTP %1, %2").arg(status).arg(shown).toStdString());
}

// What a pull's answer holds: a book (empty for "null"), and whether it came
// as "data" (and so is worth caching). Throws for every answer that holds
// no book: the book is pushed back later, so taking an error page or an
// empty answer for an empty book would wipe the server's.
struct PulledBook {
    AbModel::Book book;
    bool fromData = false;
};

PulledBook readPullAnswer(const ApiServerHttp::Reply& reply)
{
    const int status = reply.status;
    const QString text = QString::fromUtf8(reply.body);
    const auto noBook = [status](const char* why) {
        if (status != 200)
            return std::runtime_error(QStringLiteral("HTTP %1").arg(status).toStdString());
        return std::runtime_error(why);
    };
    PulledBook pulled;
    if (isNullText(text)) {
        if (status != 200)
            throw noBook("");
        return pulled;
    }
    if (text.isEmpty())
        throw noBook("the server sent no address book");
    const QJsonObject answer = jsonDecodeResp(text, status);
    if (answer.contains(QStringLiteral("error")))
        throw std::runtime_error(errorValueText(answer.value(QStringLiteral("error"))).toStdString());
    if (!answer.contains(QStringLiteral("data")))
        throw noBook("the answer holds no address book");
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isString())
        throw std::runtime_error("\"data\" is not a text");
    if (data.toString().trimmed() == QLatin1String("null"))
        throw std::runtime_error("\"data\" holds no address book");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    if (!doc.isObject())
        throw std::runtime_error("\"data\" holds no address book");
    // Read whole before anything changes: a book that does not read leaves
    // the one in memory as it was.
    pulled.book = AbModel::readBook(doc.object());
    pulled.fromData = true;
    return pulled;
}

using Edits = QList<QPair<QString, QString>>;

// The edits kept, each after any earlier one of its device, then those
// made since, which are newer.
Edits mergedEdits(const Edits& kept, const Edits& since)
{
    const auto sameId = [](const QString& id) { return [id](const QPair<QString, QString>& e) { return e.first == id; }; };
    Edits out;
    for (const auto& edit : kept) {
        if (std::any_of(since.begin(), since.end(), sameId(edit.first)))
            continue;
        out.erase(std::remove_if(out.begin(), out.end(), sameId(edit.first)), out.end());
        out.append(edit);
    }
    return out + since;
}

} // namespace

AbModel::AbModel() = default;

AbModel::AbModel(Services services) :
    s_(std::move(services))
{
    if (s_.timers) {
        std::weak_ptr<bool> alive = alive_;
        timer_ = s_.timers->start(500, true, [this, alive] {
            if (alive.lock())
                tick();
        });
    }
}

AbModel::~AbModel()
{
    if (s_.timers && timer_)
        s_.timers->stop(timer_);
    // Pushes still waiting for an upload end as failed, after the model
    // they would read has gone.
    alive_.reset();
    if (auto round = std::exchange(queued_, nullptr))
        round->end(false, QString());
    if (auto round = std::exchange(uploading_, nullptr))
        round->end(false, QString());
}

QString AbModel::token() const
{
    return s_.core ? s_.core->mainGetLocalOption(kToken) : QString();
}

QString AbModel::translate(const QString& key) const
{
    return s_.ui ? s_.ui->translate(key) : key;
}

bool AbModel::signedIn() const
{
    return user_ && user_->isLogin();
}

QString AbModel::tokenDigest(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool AbModel::loadedForCurrentToken() const
{
    if (loadedFor_.isEmpty())
        return false;
    try {
        return loadedFor_ == tokenDigest(token());
    } catch (const std::exception&) {
        return false;
    }
}

bool AbModel::shouldSyncAb() const
{
    return s_.core && !s_.core->mainGetLocalOption(QStringLiteral("sync-ab-with-recent-sessions")).isEmpty();
}

void AbModel::tick()
{
    const qint64 n = tickCount++;
    if (n % 6 == 0 && signedIn())
        runDetached(syncFromRecent(), QStringLiteral("syncFromRecent"));
}

// --- the JSON forms ----------------------------------------------------------

QByteArray AbModel::serialize() const
{
    QJsonObject colors;
    for (auto it = tagColorValues().constBegin(); it != tagColorValues().constEnd(); ++it)
        colors.insert(it.key(), double(it.value()));
    QByteArray out = "{\"tags\":" + QJsonDocument(QJsonArray::fromStringList(tagNames())).toJson(QJsonDocument::Compact);
    out += ",\"peers\":[";
    bool first = true;
    for (const Peer& p : bookPeers()) {
        if (!first)
            out += ',';
        first = false;
        out += p.toAbUploadJson();
    }
    out += "],\"tag_colors\":";
    out += encode(QString::fromUtf8(QJsonDocument(colors).toJson(QJsonDocument::Compact)));
    out += '}';
    return out;
}

QByteArray AbModel::uploadBody() const
{
    return "{\"data\":" + encode(QString::fromUtf8(serialize())) + '}';
}

AbModel::Book AbModel::readBook(const QJsonObject& data)
{
    Book book;
    const QJsonValue tags = data.value(QStringLiteral("tags"));
    if (!tags.isUndefined() && !tags.isArray())
        throw std::runtime_error("\"tags\" is not a list");
    for (const QJsonValue& t : tags.toArray()) {
        if (!t.isString())
            throw std::runtime_error("a tag is not a text");
        book.tags.append(t.toString());
    }
    const QJsonValue peers = data.value(QStringLiteral("peers"));
    if (!peers.isArray())
        throw std::runtime_error("\"peers\" is not a list");
    for (const QJsonValue& p : peers.toArray()) {
        if (!p.isObject())
            throw std::runtime_error("a peer is not an object");
        book.peers.push_back(Peer::fromJson(p.toObject()));
        book.peers.back().cutTexts();
    }
    const QJsonValue colors = data.value(QStringLiteral("tag_colors"));
    if (colors.isString()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(colors.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(("tag_colors: " + error.errorString()).toStdString());
        if (!doc.isObject())
            throw std::runtime_error("tag_colors is not an object");
        const QJsonObject map = doc.object();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const double v = it.value().toDouble(-1);
            if (!it.value().isDouble() || v != double(qint64(v)))
                throw std::runtime_error("a tag colour is not an integer");
            book.colors.insert(it.key(), qint64(v));
        }
    }
    // Tags without a colour get one in tag order; those given here count as
    // taken for the next.
    for (const QString& tag : book.tags) {
        if (book.colors.contains(tag))
            continue;
        QList<quint32> used;
        for (qint64 c : book.colors)
            used.append(quint32(c));
        book.colors.insert(tag, qint64(str2color2(tag, used).rgba()));
    }
    return book;
}

void AbModel::apply(Book book)
{
    // Online flags are known only here, not on the server.
    QSet<QString> online;
    for (const Peer& p : bookPeers())
        if (p.online)
            online.insert(p.id);
    for (Peer& p : book.peers)
        p.online = online.contains(p.id);
    tagNames.setAndNotify(std::move(book.tags));
    bookPeers.setAndNotify(std::move(book.peers));
    tagColorValues.setAndNotify(std::move(book.colors));
}

void AbModel::resetBook()
{
    loadedFor_.clear();
    clearPending();
    tagNames.setAndNotify({});
    tagColorValues.setAndNotify({});
    bookPeers.setAndNotify({});
    pushErrorText.set(QString());
}

void AbModel::saveCache()
{
    if (!s_.core)
        return;
    if (!loadedForCurrentToken() && (!cacheTried || cacheReading_)) {
        saveAfterCacheRead_ = true;
        return;
    }
    const QString current = token();
    if (current.isEmpty())
        return;
    const QString digest = tokenDigest(current);
    QByteArray record = serialize();
    record.chop(1);
    record += ",\"access_token\":" + encode(digest);
    // Only while there are any: the record is otherwise the book and its
    // owner alone.
    if (pendingFor_ == digest && (!pendingAliases_.isEmpty() || !pendingHashes_.isEmpty())) {
        QJsonArray edits;
        for (const auto& [id, alias] : pendingAliases_)
            edits.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("alias"), alias}});
        for (const auto& [id, hash] : pendingHashes_)
            edits.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("hash"), hash}});
        record += ",\"" + kPendingEdits.toLatin1() + "\":" + QJsonDocument(edits).toJson(QJsonDocument::Compact);
    }
    record += '}';
    auto store = [](std::shared_ptr<AbCorePort> core, QString text) -> QCoro::Task<> {
        try {
            co_await core->mainSaveAb(text);
        } catch (const std::exception& e) {
            qDebug().noquote() << "ab save:" << e.what();
        }
    };
    (void)store(s_.core, QString::fromUtf8(record));
}

QCoro::Task<> AbModel::loadCache()
{
    if (!s_.core || cacheTried || isPulling())
        co_return;
    cacheTried = true;
    const std::weak_ptr<bool> alive = alive_;
    bool pushNow = false;
    try {
        const QString current = token();
        if (current.isEmpty())
            co_return;
        cacheReading_ = true;
        const QString text = co_await s_.core->mainLoadAb();
        if (!alive.lock())
            co_return;
        cacheReading_ = false;
        pushNow = takeCache(text, current);
    } catch (const std::exception& e) {
        if (!alive.lock())
            co_return;
        cacheReading_ = false;
        qDebug().noquote() << QStringLiteral("load ab cache: ") + QString::fromUtf8(e.what());
    }
    // Edits made while the record was read are written now, over the
    // record as read.
    if (std::exchange(saveAfterCacheRead_, false))
        saveCache();
    if (pushNow)
        co_await pushAb(true, false);
}

bool AbModel::takeCache(const QString& text, const QString& current)
{
    if (text.trimmed() == QLatin1String("null"))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    if (doc.isNull())
        return false;
    if (!doc.isObject())
        throw std::runtime_error("not an object");
    const QJsonObject cache = doc.object();
    const QString digest = tokenDigest(current);
    const QJsonValue owner = cache.value(kToken);
    // An older cache holds the token itself; the next save writes the
    // digest instead. A cache of another token is somebody else's book.
    if (!owner.isString() || (owner.toString() != digest && owner.toString() != current))
        return false;
    // The token may have changed while the core answered.
    if (tokenDigest(token()) != digest)
        return false;
    restorePending(cache, digest);
    // A pull answered while the core read the record: its book is newer
    // than this copy, and only the edits kept with the copy still count.
    if (loadedForCurrentToken())
        return replayPending();
    // Shown, but not pushed before a pull: the server's book may be newer
    // than this copy.
    apply(readBook(cache));
    replayPending(false);
    return false;
}

void AbModel::restorePending(const QJsonObject& record, const QString& digest)
{
    const QJsonValue kept = record.value(kPendingEdits);
    if (kept.isUndefined())
        return;
    if (!kept.isArray()) {
        qDebug() << "load ab cache: the pending edits are not a list";
        return;
    }
    Edits aliases;
    Edits hashes;
    for (const QJsonValue& v : kept.toArray()) {
        const QJsonObject edit = v.toObject();
        const QJsonValue id = edit.value(QStringLiteral("id"));
        const QJsonValue alias = edit.value(QStringLiteral("alias"));
        const QJsonValue hash = edit.value(QStringLiteral("hash"));
        if (!id.isString() || (!alias.isString() && !hash.isString())) {
            qDebug() << "load ab cache: a pending edit that does not read is skipped";
            continue;
        }
        if (alias.isString())
            aliases.append({id.toString(), alias.toString()});
        if (hash.isString())
            hashes.append({id.toString(), hash.toString()});
    }
    if (pendingFor_ != digest)
        clearPending();
    pendingFor_ = digest;
    pendingAliases_ = mergedEdits(aliases, pendingAliases_);
    pendingHashes_ = mergedEdits(hashes, pendingHashes_);
}

// --- push and pull -----------------------------------------------------------

QCoro::Task<bool> AbModel::pushAb(bool toastIfFail, bool toastIfSucc)
{
    if (!s_.core || !signedIn())
        co_return false;
    if (!loadedForCurrentToken()) {
        // What the server keeps is unknown: sending this book would replace
        // it with whatever happens to be in memory. A rename stays pending
        // and goes with the next book pulled.
        qDebug() << "push ab: the address book was not loaded for this sign-in, nothing sent yet";
        co_return false;
    }
    const std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<AbPushRound> round;
    if (uploading_) {
        // The upload on the wire was made before this change: the next one
        // carries it.
        if (!queued_)
            queued_ = std::make_shared<AbPushRound>();
        round = queued_;
    } else {
        round = std::make_shared<AbPushRound>();
        runDetached(uploadRounds(round), QStringLiteral("pushAb"));
    }
    if (!round->ended())
        co_await qCoro(round.get(), &AbPushRound::done);
    if (!alive.lock())
        co_return false;
    const bool ok = round->succeeded();
    const bool tell = ok ? toastIfSucc : toastIfFail && !round->error().isEmpty();
    if (tell && s_.ui && round->takeTelling()) {
        if (ok)
            s_.ui->toast(translate(QStringLiteral("Successful")));
        else
            s_.ui->errorToast(translate(QStringLiteral("push_ab_failed_tip")));
    }
    co_return ok;
}

QCoro::Task<> AbModel::uploadRounds(std::shared_ptr<AbPushRound> round)
{
    const std::weak_ptr<bool> alive = alive_;
    while (round) {
        uploading_ = round;
        const UploadResult result = co_await uploadOnce();
        if (!alive.lock())
            co_return; // the rounds ended with the model
        // Taken before the waiters hear the end: a push one of them asks
        // for then waits for the round after this next one.
        std::shared_ptr<AbPushRound> next = std::exchange(queued_, nullptr);
        uploading_ = next;
        round->end(result.ok, result.error);
        if (!alive.lock())
            co_return;
        round = std::move(next);
    }
}

QCoro::Task<AbModel::UploadResult> AbModel::uploadOnce()
{
    // Asked for during an earlier upload: the user or the book may have
    // gone meanwhile.
    if (!s_.core || !signedIn() || !loadedForCurrentToken())
        co_return UploadResult {};
    const std::weak_ptr<bool> alive = alive_;
    pushErrorText.set(QString());
    takeAllRecentNext = true;
    co_await syncFromRecent(false);
    if (!alive.lock())
        co_return UploadResult {};
    bookPeers.notify();
    UploadResult result;
    Edits carried;
    Edits carriedHashes;
    try {
        QCoro::Task<QString> asked = s_.core->mainGetApiServer();
        const QString api = co_await std::move(asked);
        if (!alive.lock())
            co_return UploadResult {};
        ApiServerHttp::Headers headers {ApiServerHttp::bearer(token()), {"Content-Type", "application/json"}};
        QByteArray body = uploadBody();
        carried = pendingAliases_;
        carriedHashes = pendingHashes_;
        if (QString::fromUtf8(body).size() > kCompressAbove) {
            body = GzipCodec::compress(body, 6);
            headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        }
        QString url = api + QStringLiteral("/api/ab");
        const std::shared_ptr<ApiServerHttp> http = s_.http;
        const ApiServerHttp::Reply reply = co_await http->post(std::move(url), std::move(headers), std::move(body), pushTimeoutMs_);
        if (!alive.lock())
            co_return UploadResult {};
        const QString text = QString::fromUtf8(reply.body);
        if (!(reply.status == 200 && (text.isEmpty() || isNullText(text)))) {
            const QJsonObject answer = jsonDecodeResp(text, reply.status);
            if (answer.contains(QStringLiteral("error")))
                throw std::runtime_error(errorValueText(answer.value(QStringLiteral("error"))).toStdString());
            if (reply.status != 200)
                throw std::runtime_error(QStringLiteral("HTTP %1").arg(reply.status).toStdString());
        }
        ++acceptedPushes_;
        result.ok = true;
        // What this upload carried is on the server now; an edit made while
        // it travelled stays pending.
        for (const auto& edit : carried)
            pendingAliases_.removeOne(edit);
        for (const auto& edit : carriedHashes)
            pendingHashes_.removeOne(edit);
        saveCache();
    } catch (const std::exception& e) {
        if (!alive.lock())
            co_return UploadResult {};
        const QString detail = QString::fromUtf8(e.what());
        // The server's words (an HTML page, its JSON) are for the log; the
        // user reads the sentence.
        qDebug().noquote() << QStringLiteral("push ab failed: ") + detail;
        pushErrorText.set(translate(QStringLiteral("push_ab_failed_tip")) + QStringLiteral(": ") + translate(detail));
        result.error = pushErrorText();
    }
    takeAllRecentNext = true;
    co_return result;
}

QCoro::Task<> AbModel::pullAb()
{
    if (!s_.core || !user_ || user_->userName().isEmpty() || isPulling())
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    if (!pushErrorText().isEmpty()) {
        try {
            co_await pushAb(false, false);
        } catch (const std::exception&) {
        }
        if (!alive.lock())
            co_return;
    }
    isPulling.set(true);
    pullErrorText.set(QString());
    int status = 0;
    bool pushPending = false;
    try {
        const QString current = token();
        const QString digest = tokenDigest(current);
        for (int round = 0;; ++round) {
            QCoro::Task<QString> asked = s_.core->mainGetApiServer();
            const QString api = co_await std::move(asked);
            if (!alive.lock())
                co_return;
            ApiServerHttp::Headers headers {ApiServerHttp::bearer(current), {"Content-Type", "application/json"}, {"Accept-Encoding", "gzip"}};
            QString url = api + QStringLiteral("/api/ab");
            const std::shared_ptr<ApiServerHttp> http = s_.http;
            const quint64 pushesBefore = acceptedPushes_;
            const ApiServerHttp::Reply reply = co_await http->get(std::move(url), std::move(headers), pullTimeoutMs_);
            if (!alive.lock())
                co_return;
            status = reply.status;
            PulledBook pulled = readPullAnswer(reply);
            // The server took a push while this answer travelled, and may
            // have read its book before it: applied, the older book would
            // undo that push here and in the next one.
            if (acceptedPushes_ != pushesBefore) {
                if (round < kRepullsAfterPush) {
                    qDebug() << "pull ab: a push was taken while the answer travelled; asking again";
                    continue;
                }
                qDebug() << "pull ab: pushes keep overtaking the answer; the book pushed last stays";
                break;
            }
            apply(std::move(pulled.book));
            loadedFor_ = digest;
            if (pendingFor_ == digest)
                pushPending = replayPending();
            else
                clearPending();
            if (pulled.fromData)
                saveCache();
            break;
        }
    } catch (const std::exception& e) {
        if (!alive.lock())
            co_return;
        const QString detail = QString::fromUtf8(e.what());
        qDebug().noquote() << QStringLiteral("pull ab failed: ") + detail;
        pullErrorText.set(translate(QStringLiteral("pull_ab_failed_tip")) + QStringLiteral(": ") + translate(detail));
        if (!tabs_ || tabs_->tabIndex() != kAddressBookTab) {
            if (s_.ui)
                s_.ui->errorToast(translate(QStringLiteral("pull_ab_failed_tip")));
        }
    }
    isPulling.set(false);
    takeAllRecentNext = true;
    tickCount = 0;
    if (!pullErrorText().isEmpty() && status == 401 && user_) {
        co_await user_->reset(true);
        co_return;
    }
    // Edits that could not go before now go with the server's book.
    if (pushPending)
        co_await pushAb(true, false);
}

bool AbModel::replayPending(bool settled)
{
    bool changed = false;
    Edits keptAliases;
    Edits keptHashes;
    bookPeers.update([&](std::vector<Peer>& list) {
        const auto lay = [&](const Edits& edits, QString Peer::*field, Edits& kept) {
            for (const auto& edit : edits) {
                const auto it = std::find_if(list.begin(), list.end(), [&](const Peer& p) { return p.id == edit.first; });
                if (it == list.end()) {
                    if (!settled)
                        kept.append(edit); // the cache may lack a device the server has
                    continue; // the device left the book meanwhile
                }
                if ((*it).*field != edit.second) {
                    (*it).*field = edit.second;
                    changed = true;
                    kept.append(edit);
                } else if (!settled) {
                    kept.append(edit);
                }
            }
        };
        lay(pendingAliases_, &Peer::alias, keptAliases);
        lay(pendingHashes_, &Peer::hash, keptHashes);
    });
    pendingAliases_ = keptAliases;
    pendingHashes_ = keptHashes;
    return changed;
}

void AbModel::notePending(Edits& list, const QString& id, const QString& value)
{
    QString digest;
    try {
        digest = tokenDigest(token());
    } catch (const std::exception&) {
    }
    if (pendingFor_ != digest)
        clearPending();
    pendingFor_ = digest;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == id; }), list.end());
    list.append({id, value});
}

void AbModel::clearPending()
{
    pendingAliases_.clear();
    pendingHashes_.clear();
    pendingFor_.clear();
}

// --- sync from recent sessions ---------------------------------------------

QCoro::Task<> AbModel::syncFromRecent(bool push)
{
    if (syncBusy)
        co_return;
    syncBusy = true;
    const std::weak_ptr<bool> alive = alive_;
    co_await syncWithoutLock(push);
    if (alive.lock())
        syncBusy = false;
}

QCoro::Task<std::vector<Peer>> AbModel::getRecentPeers()
{
    std::vector<Peer> out;
    try {
        QStringList filter;
        if (takeAllRecentNext) {
            takeAllRecentNext = false;
        } else {
            const QString fresh = co_await s_.core->mainGetNewStoredPeers();
            if (fresh.isEmpty())
                co_return out;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(fresh.toUtf8(), &error);
            if (error.error != QJsonParseError::NoError)
                throw std::runtime_error(error.errorString().toStdString());
            if (!doc.isArray())
                throw std::runtime_error("not a list");
            for (const QJsonValue& v : doc.array())
                filter.append(v.isString() ? v.toString() : QString::fromUtf8(encode(v)));
            if (filter.isEmpty())
                co_return out;
        }
        QString filterText = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(filter)).toJson(QJsonDocument::Compact));
        const QString answer = co_await s_.core->mainLoadRecentPeersForAb(std::move(filterText));
        if (answer.isEmpty())
            co_return out;
        // Each text cut as it is read (one unit past the record's cut, so
        // that it is still marked): the parse makes none of millions of
        // characters, and the book takes none.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(cutJsonTexts(answer, kMaxOutsideLine + 1).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(error.errorString().toStdString());
        if (!doc.isArray())
            throw std::runtime_error("not a list");
        for (const QJsonValue& v : doc.array()) {
            if (v.isObject()) {
                out.push_back(Peer::fromJson(v.toObject()));
                out.back().cutTexts();
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "getRecentPeers:" << e.what();
        out.clear();
    }
    co_return out;
}

QCoro::Task<> AbModel::syncWithoutLock(bool push)
{
    if (!s_.core)
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    try {
        if (!shouldSyncAb())
            co_return;
        const std::vector<Peer> recent = co_await getRecentPeers();
        if (!alive.lock() || recent.empty())
            co_return;
        bool needSync = false;
        bool uiChanged = false;
        for (const Peer& r : recent) {
            const std::vector<Peer>& book = bookPeers();
            const auto it = std::find_if(book.begin(), book.end(), [&](const Peer& p) { return p.id == r.id; });
            // Changed quietly: the book is told once, after the last record.
            if (it == book.end()) {
                bookPeers.updateQuietly([&](std::vector<Peer>& list) { list.push_back(r); });
                needSync = uiChanged = true;
                continue;
            }
            const size_t index = size_t(it - book.begin());
            Peer merged = *it;
            merge(r, merged);
            const bool syncChanged = !peerSyncEqual(merged, *it);
            const bool changed = !merged.equal(*it);
            needSync = needSync || syncChanged;
            uiChanged = uiChanged || changed;
            if (changed)
                bookPeers.updateQuietly([&](std::vector<Peer>& list) { list[index] = merged; });
        }
        if (uiChanged)
            bookPeers.notify();
        if (needSync && push)
            runDetached([](AbModel* self) -> QCoro::Task<> { co_await self->pushAb(false, false); }(this), QStringLiteral("pushAb"));
    } catch (const std::exception& e) {
        qDebug().noquote() << "syncFromRecent:" << e.what();
    }
}

void AbModel::merge(const Peer& r, Peer& p)
{
    if (!r.hash.isEmpty())
        p.hash = r.hash;
    if (!r.username.isEmpty())
        p.username = r.username;
    if (!r.hostname.isEmpty())
        p.hostname = r.hostname;
    if (p.alias.isEmpty())
        p.alias = r.alias;
    p.forceAlwaysRelay = r.forceAlwaysRelay;
    p.rdpPort = r.rdpPort;
    p.rdpUsername = r.rdpUsername;
}

bool AbModel::peerSyncEqual(const Peer& a, const Peer& b)
{
    return a.hash == b.hash && a.username == b.username && a.platform == b.platform && a.hostname == b.hostname && a.alias == b.alias;
}

void AbModel::changeAlias(const QString& alias, const QString& id)
{
    const bool keep = signedIn();
    if (keep)
        notePending(pendingAliases_, id, alias);
    bookPeers.update([&](std::vector<Peer>& list) {
        for (Peer& p : list) {
            if (p.id == id) {
                p.alias = alias;
                return;
            }
        }
    });
    if (keep)
        saveCache();
}

bool AbModel::changePassword(const QString& id, const QString& hash)
{
    const std::vector<Peer>& book = bookPeers();
    const auto it = std::find_if(book.begin(), book.end(), [&](const Peer& p) { return p.id == id; });
    const bool changes = it != book.end() && it->hash != hash;
    const size_t index = size_t(it - book.begin());
    // Before a pull the record may be missing, or hold a hash the server
    // no longer has: the hash waits for the book either way.
    const bool keep = signedIn() && (changes || !loadedForCurrentToken());
    if (keep)
        notePending(pendingHashes_, id, hash);
    if (changes)
        bookPeers.update([&](std::vector<Peer>& list) { list[index].hash = hash; });
    if (keep)
        saveCache();
    return changes;
}
