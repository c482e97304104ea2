/*
 * Answers calls to the main window by method name through MainWindowActions, checking the argument
 * types first. A failed check throws std::invalid_argument before any action runs. A method not
 * listed returns an empty QVariant and does nothing. Only getWindowInfo returns data: the main
 * window's screen as compact JSON text.
 */
#include "main_window_method_handler.h"

#include "kit_vocabulary.h"
#include "main_window_actions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// handle starts this without awaiting it, so its failure is logged here rather than passed to a
// caller.
QCoro::Task<> onTopDetached(MainWindowActions& actions)
{
    try {
        co_await actions.windowOnTop();
    } catch (const std::exception& e) {
        qDebug() << "windowOnTop failed:" << e.what();
    }
}

[[noreturn]] void badArguments(const QString& method, const char* what)
{
    throw std::invalid_argument(QStringLiteral("%1: %2").arg(method, QLatin1String(what)).toStdString());
}

QVariantMap argumentMap(const QString& method, const QVariant& arguments)
{
    // Only a real QVariantMap passes; a QVariantHash or any other type fails.
    if (arguments.userType() != QMetaType::QVariantMap)
        badArguments(method, "the arguments must be a map");
    return arguments.toMap();
}

// Integer types within int range pass, and so do whole doubles. 3.0 gives 3, while 3.5, 5e9 and
// the text "3" give none.
std::optional<int> integer(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n >= INT_MIN && n <= INT_MAX)
            return int(n);
        return std::nullopt;
    }
    case QMetaType::Double: {
        // JSON numbers may come as doubles; only whole ones are ids.
        const double d = v.toDouble();
        // NaN fails the floor test, and an infinity fails the range test.
        if (std::floor(d) == d && d >= INT_MIN && d <= INT_MAX)
            return int(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool isBool(const QVariant& v)
{
    return v.userType() == QMetaType::Bool;
}

bool isNull(const QVariant& v)
{
    // A null QString is still text and so does not count as null here.
    return !v.isValid() || v.userType() == QMetaType::Nullptr || (v.isNull() && v.userType() != QMetaType::QString);
}

QJsonObject rectJson(const QRectF& r)
{
    // Edges as l, t, r and b; r and b are left plus width and top plus height.
    return QJsonObject {{"l", r.left()}, {"t", r.top()}, {"r", r.right()}, {"b", r.bottom()}};
}

} // namespace

MainWindowMethodHandler::MainWindowMethodHandler(MainWindowActions& actions) :
    actions_(actions)
{
    log = [](const QString& line) { qDebug().noquote() << line; };
}

QCoro::Task<QVariant> MainWindowMethodHandler::handle(QString method, QVariant arguments, int fromWindowId)
{
    // Only the method and the caller's id are logged.
    log(QStringLiteral("[Main] call %1 from window %2").arg(method).arg(fromWindowId));
    if (method == kit::call::mainWindowOnTop) {
        onTopDetached(actions_);
    } else if (method == kit::call::getWindowInfo) {
        const auto screen = actions_.mainWindowScreen();
        // An unknown screen gives empty text, not an error.
        if (!screen)
            co_return QString();
        // QJsonObject sorts keys, so the text reads
        // {"frame":{"b":..,"l":..,"r":..,"t":..},"scaleFactor":..,"visibleFrame":{..}}.
        const QJsonObject info {
            {"frame", rectJson(screen->frame)},
            {"visibleFrame", rectJson(screen->visibleFrame)},
            {"scaleFactor", screen->scaleFactor},
        };
        co_return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
    } else if (method == kit::call::rebuild) {
        actions_.rebuild();
    } else if (method == kit::call::show || method == kit::call::hide) {
        // A missing "id" is an invalid QVariant, which integer rejects.
        const auto id = integer(argumentMap(method, arguments).value(QStringLiteral("id")));
        if (!id)
            badArguments(method, "\"id\" must be an integer window id");
        if (method == kit::call::show)
            co_await actions_.registerActiveWindow(*id);
        else
            co_await actions_.unregisterActiveWindow(*id);
    } else if (method == kit::call::connect) {
        const QVariantMap m = argumentMap(method, arguments);
        const QVariant id = m.value(QStringLiteral("id"));
        if (id.userType() != QMetaType::QString)
            badArguments(method, "\"id\" must be a text");
        // All three flags must be present and boolean; a missing flag is an invalid QVariant and
        // fails too.
        for (const char* key : {"isFileTransfer", "isTcpTunneling", "isRDP"})
            if (!isBool(m.value(QLatin1String(key))))
                badArguments(method, "the session flags must be booleans");
        const QVariant relay = m.value(QStringLiteral("forceRelay"));
        std::optional<bool> forceRelay;
        // Absent or null leaves forceRelay empty, so all three of its states reach the action.
        if (isBool(relay))
            forceRelay = relay.toBool();
        else if (!isNull(relay))
            badArguments(method, "\"forceRelay\" must be a boolean or null");
        // Every check comes before this point, so a bad argument means no connection is asked for.
        co_await actions_.connectMainDesktop(id.toString(), forceRelay, m.value(QStringLiteral("isFileTransfer")).toBool(),
                                             m.value(QStringLiteral("isTcpTunneling")).toBool(),
                                             m.value(QStringLiteral("isRDP")).toBool());
    }
    co_return QVariant();
}
