#include "peers.h"

#include "flat_json.h"
#include "outside_text.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMap>

#include <stdexcept>

namespace {

const QString kOnlines = QStringLiteral("callback_query_onlines");

QString requireText(const QVariantMap& event, const QString& key)
{
    const auto it = event.constFind(key);
    if (it == event.constEnd() || it->userType() != QMetaType::QString)
        throw std::runtime_error(("\"" + key + "\" is missing or not a text").toStdString());
    return it->toString();
}

// What a device list keeps of a record: its texts cut as every record
// cuts them (a line each), and its tags to a line as well, so that a name
// of millions of characters is neither kept nor searched whole.
void cutTexts(Peer& p)
{
    p.cutTexts();
    for (QString& tag : p.tags)
        tag = cappedText(tag, kMaxOutsideLine);
}

} // namespace

Peers::Peers(QString name, QString loadEvent, std::shared_ptr<CoreEventSource> events, std::vector<Peer> peers) :
    name_(std::move(name)), loadEvent_(std::move(loadEvent)), peers_(std::move(peers)), events_(std::move(events))
{
    events_->registerEventHandler(kOnlines, name_, [this](const QVariantMap& e) -> QCoro::Task<void> {
        updateOnlineState(e);
        co_return;
    });
    events_->registerEventHandler(loadEvent_, name_, [this](const QVariantMap& e) -> QCoro::Task<void> {
        updatePeers(e);
        co_return;
    });
}

Peers::~Peers()
{
    dispose();
}

void Peers::dispose()
{
    if (!events_)
        return;
    events_->unregisterEventHandler(kOnlines, name_);
    events_->unregisterEventHandler(loadEvent_, name_);
    events_.reset();
}

std::vector<Peer> Peers::decodePeers(const QString& text)
{
    if (text.isEmpty())
        return {};
    try {
        // Each text cut as it is read (one unit past the cut, so that
        // cappedText still marks it): the parse makes none of millions of
        // characters.
        const QString cut = cutJsonTexts(text, kMaxOutsideLine + 1);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(cut.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(error.errorString().toStdString());
        if (!doc.isArray())
            throw std::runtime_error("not a list");
        std::vector<Peer> decoded;
        for (const QJsonValue& v : doc.array()) {
            if (!v.isObject())
                throw std::runtime_error("a record is not an object");
            decoded.push_back(Peer::fromJson(v.toObject()));
            cutTexts(decoded.back());
        }
        return decoded;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("peers(): ") + QString::fromUtf8(e.what());
        return {};
    }
}

void Peers::updatePeers(const QVariantMap& event)
{
    const QString text = requireText(event, QStringLiteral("peers"));
    // Online states come from another event, so a reload keeps them for the
    // devices that stay; a later record of an ID wins.
    QMap<QString, bool> onlineStates;
    for (const Peer& p : peers_)
        onlineStates.insert(p.id, p.online);
    peers_ = decodePeers(text);
    for (Peer& p : peers_)
        p.online = onlineStates.value(p.id, false);
    event_ = UpdateEvent::load;
    notify();
}

void Peers::updateOnlineState(const QVariantMap& event)
{
    // Both lists are read before anything changes: an event missing one of
    // them would otherwise leave flags set that no listener hears of. An
    // empty piece names no device, not the records that lack an ID.
    const QStringList onlines = requireText(event, QStringLiteral("onlines")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList offlines = requireText(event, QStringLiteral("offlines")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // One look-up per record, not one pass over the records per ID: an
    // answer names every device of a long list.
    QHash<QString, bool> states;
    states.reserve(onlines.size() + offlines.size());
    for (const QString& id : onlines)
        states.insert(id, true);
    for (const QString& id : offlines)
        states.insert(id, false); // named in both: offline
    for (Peer& p : peers_) {
        const auto it = states.constFind(p.id);
        if (it != states.constEnd())
            p.online = *it;
    }
    event_ = UpdateEvent::online;
    notify();
}
