#pragma once

#include "loopback_http_fixture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The address-book API server on a loopback fixture: GET and POST
// "/api/ab", POST "/api/currentUser" and "/api/logout". A request without
// the expected bearer token gets 401. The book pushed last is what the
// next pull gets, gzip-compressed when the request asks for it; a test may
// instead set the next answers itself.
class AddressBookApi {
public:
    AddressBookApi(LoopbackHttpFixture& server, QString token, QByteArray user = R"({"name":"alice","status":1})");

    // The "data" text a pull gets; empty: the server answers "null".
    QByteArray book;
    // The user "/api/currentUser" answers for the token.
    QByteArray user;
    QString token;
    // Takes the place of the pull's answer while set.
    std::optional<LoopbackHttpFixture::Route> pullAnswer;
    // Takes the place of the push's answer while set (the book stays).
    std::optional<LoopbackHttpFixture::Route> pushAnswer;
    std::optional<LoopbackHttpFixture::Route> userAnswer;
    // The next pull gets the book as it is when the pull arrives, but only
    // once the fixture's releaseHeld() sends it: an answer that comes late.
    bool holdNextPull = false;
    // Every push is held until the fixture releases it, and its book is
    // stored only as its answer goes: a slow server that stores whichever
    // upload it finishes last.
    bool holdPushes = false;
    // Pushes the server has read and not answered yet, now and at most.
    int pushesInFlight = 0;
    int mostPushesInFlight = 0;
    std::optional<LoopbackHttpFixture::Route> logoutAnswer;

    // The "data" texts of the pushes the server took, oldest first.
    QList<QByteArray> pushedBooks;
    // How many pulls reached the server, refused ones too.
    int pullsSeen() const;

    static LoopbackHttpFixture::Route answer(int status, const QByteArray& body);
    static LoopbackHttpFixture::Route silent();
    // A body that never ends, starting with prefix.
    static LoopbackHttpFixture::Route endless(const QByteArray& prefix = {});
    // A whole gzip-encoded answer that inflates to far more than any
    // client takes.
    static LoopbackHttpFixture::Route gzipBomb();
    // The record of a book's "peers" with that ID; empty when there is none.
    static QJsonObject peerRecord(const QJsonArray& peers, const QString& id);

private:
    bool authorised(const LoopbackHttpFixture::Request& r) const;

    LoopbackHttpFixture& server_;
};
