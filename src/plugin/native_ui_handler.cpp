/*
 * Turns the core's native_ui events into window actions: onEvent checks the event's name, action,
 * callback address and optional user data, then either asks the port for a peer selection or
 * registers a titled entry with it. The callback address is cast to a C function and called with
 * code 0 and a compact JSON text plus its length. For a peer selection, the submit and close paths
 * share one flag so that the callback runs once; an entry's callback runs on each tap.
 */
#include "native_ui_handler.h"

#include "flat_json.h"
#include "native_ui_port.h"
#include "outside_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A whole number of any kind the event decoder gives; none otherwise.
std::optional<std::uint64_t> wholeNumber(const QVariant& v, bool allowNegative, qint64* signedOut = nullptr)
{
    // Dispatches on the variant's stored type, so a numeric text such as "5", or a bool, yields
    // none.
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 n = v.toLongLong();
        if (signedOut)
            *signedOut = n;
        if (n < 0 && !allowNegative)
            return std::nullopt;
        // With allowNegative set, a negative value keeps its two's-complement bits: -1 becomes
        // 2^64-1.
        return std::uint64_t(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Unsigned kinds are taken as they are and leave signedOut untouched.
        return v.toULongLong();
    case QMetaType::Double: {
        // Only exact ones: a double above 2^53 has lost its low bits.
        const double d = v.toDouble();
        // 2.0 passes; 2.5 fails, infinities fail on the size test, and NaN fails the first test
        // because it never equals itself.
        if (std::floor(d) != d || std::fabs(d) > 9007199254740992.0 || (d < 0 && !allowNegative))
            return std::nullopt;
        if (signedOut)
            *signedOut = qint64(d);
        // Goes through qint64 so that an allowed negative double wraps the same way as the integer
        // case.
        return std::uint64_t(qint64(d));
    }
    default:
        return std::nullopt;
    }
}

// Sends the chosen ids to the callback with code 0; the flag in onEvent's lambdas keeps this to
// one call per request.
void callOnce(NativeUiHandler::NativeCallback cb, const QStringList& ids, void* userData)
{
    const QByteArray text = NativeUiHandler::peersText(ids);
    // QByteArray keeps a terminating NUL after its data.
    cb(0, reinterpret_cast<const std::uint8_t*>(text.constData()), std::uint64_t(text.size()), userData);
}

} // namespace

NativeUiHandler::NativeUiHandler(NativeUiPort& port) :
    port_(port)
{
}

std::optional<std::uintptr_t> NativeUiHandler::callbackAddress(const QVariant& value)
{
    const auto n = wholeNumber(value, false);
    // Zero and negatives are refused; the upper bound only matters where a pointer is narrower
    // than 64 bits.
    if (!n || *n == 0 || *n > std::numeric_limits<std::uintptr_t>::max())
        return std::nullopt;
    return std::uintptr_t(*n);
}

QByteArray NativeUiHandler::peersText(const QStringList& ids)
{
    // Ids a and b give {"peers":["a","b"]}; no ids give {"peers":[]}.
    return QJsonDocument(QJsonObject {{QStringLiteral("peers"), QJsonArray::fromStringList(ids)}}).toJson(QJsonDocument::Compact);
}

bool NativeUiHandler::onEvent(const QVariantMap& event)
{
    // A false return tells the caller the event was not taken; a malformed request also returns
    // false, after a debug line.
    if (event.value(QStringLiteral("name")).toString() != QLatin1String("native_ui"))
        return false;
    const QString action = event.value(QStringLiteral("action")).toString();
    if (action != QLatin1String("select_peers") && action != QLatin1String("register_ui_entry"))
        return false;
    const bool select = action == QLatin1String("select_peers");
    // The selection reads its address from cb, an entry reads it from on_tap_cb.
    const auto cb = callbackAddress(event.value(select ? QStringLiteral("cb") : QStringLiteral("on_tap_cb")));
    if (!cb) {
        qDebug() << "native_ui" << action << "without a callback address; nothing shown";
        return false;
    }
    // Without user_data the callback gets a null user pointer; a user_data that is present but not
    // a whole number rejects the request.
    std::uint64_t userData = 0;
    if (event.contains(QStringLiteral("user_data"))) {
        qint64 s = 0;
        const auto n = wholeNumber(event.value(QStringLiteral("user_data")), true, &s);
        if (!n) {
            qDebug() << "native_ui" << action << "with a user data that is no number; nothing shown";
            return false;
        }
        userData = *n;
    }
    // The cast happens only after every check has passed, so a rejected request calls nothing.
    const auto callback = reinterpret_cast<NativeCallback>(*cb);
    void* const user = reinterpret_cast<void*>(std::uintptr_t(userData));
    if (select) {
        // Both lambdas share this flag: std::exchange sets it and returns the old value, so
        // whichever of submit or close comes first calls back and the other returns at once.
        auto done = std::make_shared<bool>(false);
        showPeerSelectionDialog(
            [callback, user, done](const QStringList& ids) {
                if (std::exchange(*done, true))
                    return;
                callOnce(callback, ids, user);
            },
            [callback, user, done] {
                if (std::exchange(*done, true))
                    return;
                callOnce(callback, {}, user);
            });
        return true;
    }
    const QVariant title = event.value(QStringLiteral("title"));
    // A missing title is allowed and becomes empty; a title of any kind other than text rejects
    // the request.
    if (title.isValid() && title.userType() != QMetaType::QString) {
        qDebug() << "native_ui register_ui_entry with a title that is no text; nothing registered";
        return false;
    }
    const QString t = title.toString();
    // Unlike the selection, this callback can run on every tap, each time with {"title": t}.
    port_.registerEntry(t, [callback, user, t] {
        const QByteArray text = QJsonDocument(QJsonObject {{QStringLiteral("title"), t}}).toJson(QJsonDocument::Compact);
        callback(0, reinterpret_cast<const std::uint8_t*>(text.constData()), std::uint64_t(text.size()), user);
    });
    return true;
}

void NativeUiHandler::showPeerSelectionDialog(std::function<void(const QStringList&)> onPeersSelected,
                                              std::function<void()> onClose)
{
    // The recent-peers text is read synchronously, before anything is shown; an empty text counts
    // as a failure, so the callback gets {"peers":[]} through onClose.
    const QString text = port_.loadRecentPeersSync();
    if (text.isEmpty()) {
        qDebug() << "load recent peers sync failed.";
        // Nothing is shown; the request still gets its one answer.
        if (onClose)
            onClose();
        return;
    }
    QList<NativeUiPort::PeerRow> rows;
    // The texts cut before the parse, as the device list cuts them: a name of
    // millions of characters is neither parsed whole nor shown.
    const QJsonArray peers = QJsonDocument::fromJson(cutJsonTexts(text, kMaxOutsideText + 1).toUtf8()).object().value(QLatin1String("peers")).toArray();
    // A text that fails to parse, or that lacks a peers list, leaves the array empty, and the
    // dialog is then shown with no rows.
    for (const QJsonValue& v : peers) {
        const QJsonObject p = v.toObject();
        const QString id = p.value(QLatin1String("id")).toString();
        // Rows need an id because the submit hands ids back; entries without one are dropped.
        if (id.isEmpty())
            continue;
        const QString alias = p.value(QLatin1String("alias")).toString();
        // The label falls back to the id when the alias is empty or absent.
        rows.append({id, outsideLine(alias.isEmpty() ? id : alias), p.value(QLatin1String("platform")).toString()});
    }
    // The callbacks move on to the port, which decides when submit or close fires.
    port_.showPeerSelection(rows, std::move(onPeersSelected), std::move(onClose));
}
