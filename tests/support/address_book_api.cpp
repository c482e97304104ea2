/*
 * Fakes the address-book HTTP API by registering three route handlers on a loopback fixture. Each
 * handler reads the public fields a test sets (book, token, user, the optional answers and the
 * hold flags) when a request arrives, so a change takes effect on the next request. Pushes store
 * their "data" text in book and pushedBooks, and pulls serve that text back. Held pushes store
 * their text only when their answer goes, through the route's onAnswer callback. Static helpers
 * build ready-made routes.
 */
#include "address_book_api.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

AddressBookApi::AddressBookApi(LoopbackHttpFixture& server, QString t, QByteArray u) :
    user(std::move(u)), token(std::move(t)), server_(server)
{
    server.setHandler("/api/ab", [this](const LoopbackHttpFixture::Request& r) {
        if (!authorised(r))
            return answer(401, R"({"error":"invalid token"})");
        if (r.method == "POST") {
            // Checked before the body is parsed, so a set answer replaces even a malformed push
            // and leaves book and pushedBooks unchanged.
            if (pushAnswer)
                return *pushAnswer;
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            // A body that is not JSON parses to an empty object, so it gets this 400 as well, as
            // does {"data":5}.
            if (!body.value("data").isString())
                return answer(400, R"({"error":"no data"})");
            const QByteArray pushed = body.value("data").toString().toUtf8();
            if (holdPushes) {
                // The counter rises here and falls in onAnswer; two pushes held at once leave
                // mostPushesInFlight at 2.
                mostPushesInFlight = std::max(mostPushesInFlight, ++pushesInFlight);
                LoopbackHttpFixture::Route held = answer(200, "");
                held.fault = LoopbackHttpFixture::Fault::Held;
                // The text is captured by value and stored only on release, so the push released
                // last sets book, not the one that arrived last.
                held.onAnswer = [this, pushed] {
                    --pushesInFlight;
                    book = pushed;
                    pushedBooks.append(pushed);
                };
                return held;
            }
            book = pushed;
            pushedBooks.append(book);
            return answer(200, "");
        }
        LoopbackHttpFixture::Route route;
        if (pullAnswer) {
            route = *pullAnswer;
        } else {
            // An empty book answers null; book "abc" answers {"data":"abc"}.
            route.body = book.isEmpty() ? QByteArray("null") : QJsonDocument(QJsonObject {{"data", QString::fromUtf8(book)}}).toJson(QJsonDocument::Compact);
            route.gzip = r.header("accept-encoding").contains("gzip");
        }
        // Also holds a pullAnswer, and holds just one pull because the flag is cleared.
        if (holdNextPull) {
            holdNextPull = false;
            route.fault = LoopbackHttpFixture::Fault::Held;
        }
        return route;
    });
    server.setHandler("/api/currentUser", [this](const LoopbackHttpFixture::Request& r) {
        // Checked before the token, so it replaces even the 401.
        if (userAnswer)
            return *userAnswer;
        if (!authorised(r))
            return answer(401, R"({"error":"invalid token"})");
        return answer(200, user);
    });
    server.setHandler("/api/logout", [this](const LoopbackHttpFixture::Request&) {
        // Logout never checks the token.
        return logoutAnswer ? *logoutAnswer : answer(200, "");
    });
}

int AddressBookApi::pullsSeen() const
{
    int n = 0;
    for (const auto& r : server_.requestsTo("/api/ab"))
        n += r.method == "GET" ? 1 : 0;
    return n;
}

bool AddressBookApi::authorised(const LoopbackHttpFixture::Request& r) const
{
    // An exact byte match: token "t1" needs exactly "Bearer t1".
    return r.header("authorization") == "Bearer " + token.toUtf8();
}

LoopbackHttpFixture::Route AddressBookApi::answer(int status, const QByteArray& body)
{
    LoopbackHttpFixture::Route route;
    route.status = status;
    route.body = body;
    return route;
}

LoopbackHttpFixture::Route AddressBookApi::silent()
{
    LoopbackHttpFixture::Route route;
    route.fault = LoopbackHttpFixture::Fault::Silent;
    return route;
}

QJsonObject AddressBookApi::peerRecord(const QJsonArray& peers, const QString& id)
{
    // The first matching record wins.
    for (const QJsonValue& v : peers)
        if (v.toObject().value(QStringLiteral("id")).toString() == id)
            return v.toObject();
    return {};
}

LoopbackHttpFixture::Route AddressBookApi::endless(const QByteArray& prefix)
{
    LoopbackHttpFixture::Route route;
    route.body = prefix;
    route.fault = LoopbackHttpFixture::Fault::Endless;
    return route;
}

LoopbackHttpFixture::Route AddressBookApi::gzipBomb()
{
    // 100 MiB of blanks inside a JSON text: about 100 KiB on the wire.
    static const QByteArray packed = [] {
        QByteArray plain = "{\"data\":\"";
        plain += QByteArray(100 * 1024 * 1024, ' ');
        plain += "\"}";
        return LoopbackHttpFixture::gzip(plain);
    }();
    LoopbackHttpFixture::Route route;
    route.body = packed;
    route.headers = {{"Content-Encoding", "gzip"}};
    return route;
}
