// The one way a request is sent and waited for: what comes back is told
// apart as a status, no answer, the time-out or an answer too large,
// against the loopback fixture.
#include "await_task.h"
#include "http_get.h"
#include "loopback_http_fixture.h"
#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTest>

// Registering the enum as a metatype lets it serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(HttpAnswer::Outcome)

class TestHttpGet : public QObject {
    Q_OBJECT
private slots:
    // One fixture serves every test function and row, and each row rewrites the same "/x" route.
    // If listen() fails, the whole test case stops here.
    void initTestCase() { QVERIFY(server_.listen()); }

    void outcomes_data()
    {
        using Fault = LoopbackHttpFixture::Fault;
        using Outcome = HttpAnswer::Outcome;
        QTest::addColumn<int>("status");
        // The fault goes in as a plain int and is cast back to the fixture's enum when the route
        // is filled in.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("answeredStatus");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("ok") << 200 << int(Fault::None) << 0 << 5000 << Outcome::Answered << 200 << true;
        // A time-out of 0 still gets its answer, so 0 sets no limit of its own here.
        QTest::newRow("no time-out of its own") << 201 << int(Fault::None) << 0 << 0 << Outcome::Answered << 201 << true;
        // A 404 or 503 still counts as Answered and carries its status, but succeeded() is false;
        // only the 200 and 201 rows succeed.
        QTest::newRow("not found") << 404 << int(Fault::None) << 0 << 5000 << Outcome::Answered << 404 << false;
        QTest::newRow("server error") << 503 << int(Fault::None) << 0 << 5000 << Outcome::Answered << 503 << false;
        // A dropped connection gives NoAnswer with status 0, whatever status the route was given.
        QTest::newRow("dropped") << 200 << int(Fault::Drop) << 0 << 5000 << Outcome::NoAnswer << 0 << false;
        QTest::newRow("silent") << 200 << int(Fault::Silent) << 0 << 300 << Outcome::TimedOut << 0 << false;
        // The answer would come after 3000 ms but the limit is 300 ms, so the row must end as
        // TimedOut rather than wait for it.
        QTest::newRow("answers too late") << 200 << int(Fault::None) << 3000 << 300 << Outcome::TimedOut << 0 << false;
        // The time-out bounds the whole exchange, not only a pause in it.
        QTest::newRow("trickles without end") << 200 << int(Fault::Trickle) << 0 << 500 << Outcome::TimedOut << 0 << false;
        // With no time-out at all, the size limit is what must end an endless body, as TooLarge.
        QTest::newRow("endless body") << 200 << int(Fault::Endless) << 0 << 0 << Outcome::TooLarge << 0 << false;
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(int, fault);
        QFETCH(int, delayMs);
        QFETCH(int, timeoutMs);
        QFETCH(HttpAnswer::Outcome, outcome);
        QFETCH(int, answeredStatus);
        QFETCH(bool, succeeded);
        // The route starts from the JSON helper's answer; status, fault and delay are then
        // overwritten from the row.
        auto route = LoopbackHttpFixture::json(R"({"ok":true})");
        route.status = status;
        route.fault = LoopbackHttpFixture::Fault(fault);
        route.delayMs = delayMs;
        server_.setRoute("/x", route);
        // Each row gets its own manager, so no row shares a manager with an earlier one.
        QNetworkAccessManager network;
        // The 60-second bound is on the wait itself and sits far above the longest row's 5000 ms
        // time-out.
        const HttpAnswer answer = testing::await(httpGet(network, QNetworkRequest(server_.url("/x")), timeoutMs),
                                                 std::chrono::seconds(60));
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.status, answeredStatus);
        QCOMPARE(answer.succeeded(), succeeded);
        // Every outcome, including time-out and too large, must leave behind a reply that is
        // present and finished.
        QVERIFY(answer.reply && answer.reply->isFinished());
        // Error text must be empty exactly when answered() holds, so a 404 carries no error text
        // while a drop or time-out does.
        QCOMPARE(answer.errorText.isEmpty(), answer.answered());
        if (succeeded) {
            QByteArray body;
            // Only successful rows read the body, through the same size limit, and it must come
            // back whole as the route's JSON.
            QCOMPARE(ReplyLimit::read(answer.reply.get(), body), ReplyLimit::Body::Ok);
            QCOMPARE(body, QByteArray(R"({"ok":true})"));
        }
    }

    void nobodyListens()
    {
        // The fixture below is destroyed at the end of its block, so the URL keeps a loopback port
        // on which nobody listens any more.
        QUrl url;
        {
            LoopbackHttpFixture gone;
            QVERIFY(gone.listen());
            url = gone.url("/x");
        }
        QNetworkAccessManager network;
        const HttpAnswer answer = testing::await(httpGet(network, QNetworkRequest(url), 5000));
        // A refused connection is NoAnswer, not a time-out, and it must say why in errorText.
        QCOMPARE(answer.outcome, HttpAnswer::Outcome::NoAnswer);
        QVERIFY(!answer.errorText.isEmpty());
    }

    // A post carries its body; gzip is asked for either way.
    void postSendsItsBody()
    {
        // The record is shared with the other test functions, so it is cleared first; that way the
        // count of one covers only this post.
        server_.clearRequests();
        server_.setRoute("/p", LoopbackHttpFixture::json("{}"));
        QNetworkAccessManager network;
        QNetworkRequest request(server_.url("/p"));
        // The caller sets the content type, and the server must receive the body exactly as
        // passed.
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const HttpAnswer answer = testing::await(httpPost(network, request, "{\"k\":1}", 5000));
        QVERIFY(answer.succeeded());
        const auto sent = server_.requestsTo("/p");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().body, QByteArray("{\"k\":1}"));
        // The request set no accept-encoding header, yet the server must see gzip in it. The
        // fixture looks the header up by its lower-case name.
        QVERIFY(sent.first().header("accept-encoding").contains("gzip"));
    }

private:
    LoopbackHttpFixture server_;
};

// Only a QCoreApplication is needed, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestHttpGet)
#include "test_http_get.moc"
