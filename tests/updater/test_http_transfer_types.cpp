/*
 * Runs PUT, HEAD, form-upload and form-file requests through HttpRequest::perform against a
 * LoopbackHttpServer, and checks both ends of each transfer. On the reply side it checks the error
 * code, status, error text, body, headers and progress. On the server side it checks the recorded
 * request line and the body pieces. initTestCase registers the single /up route, starts the server
 * and writes the local file, and the pool_ member starts HttpManager when the test object is built
 * and stops it when the object is destroyed. runWithoutPerform skips perform() and drives
 * HttpWrapper::run directly, checking only that a status-200 reply comes back.
 */
#include "http_manager.h"
#include "http_reply.h"
#include "http_request.h"
#include "http_wrapper.h"
#include "loopback_http_server.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The upload and header-only request types against the loopback server:
// what reaches the server, what the reply says, and how a missing local file
// ends each of them.
class TestHttpTransferTypes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every local path below lies in this temporary folder, so a failed creation would make
        // all later file checks meaningless.
        QVERIFY(dir_.isValid());
        LoopbackHttpServer::Route ok;
        ok.body = "stored";
        ok.headers = {{"X-Answer", "42"}};
        server_.setRoute(QStringLiteral("/up"), ok);
        QVERIFY(server_.start());
        // The name holds a space and non-ASCII characters, so path handling outside ASCII is
        // exercised by every row that reads this file.
        QFile f(dir_.filePath(QStringLiteral("本地 文件.bin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // content_ is 12 + 20000 + 3 = 20015 bytes, which gives the upload rows a body large
        // enough to report progress.
        f.write(content_);
    }

    void transfers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path"); // on the server
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("result");
        QTest::addColumn<long>("status");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QByteArray>("method"); // empty: no request reaches the server
        QTest::addColumn<QByteArrayList>("sent"); // pieces the request body holds
        const QByteArray c = content_;
        QTest::newRow("put") << int(HTTP::Put) << "/up" << true << 0 << 200L << "" << QByteArray("PUT")
                             << QByteArrayList {c};
        QTest::newRow("put, 404") << int(HTTP::Put) << "/none" << true << 0 << 404L << "" << QByteArray("PUT")
                                  << QByteArrayList {c};
        // The PUT with no local file must end with numeric code 26, status 0 and this exact text,
        // and nothing may reach the server.
        QTest::newRow("put, no local file")
            << int(HTTP::Put) << "/up" << false << 26 << 0L
            << "Failed to open/read local data from file/application" << QByteArray() << QByteArrayList {};
        QTest::newRow("head") << int(HTTP::Head) << "/up" << true << 0 << 200L << "" << QByteArray("HEAD")
                              << QByteArrayList {};
        QTest::newRow("head, 404") << int(HTTP::Head) << "/none" << true << 0 << 404L << "" << QByteArray("HEAD")
                                   << QByteArrayList {};
        // The multipart body must carry the raw file bytes and three text fields, each value
        // followed by CRLF. The pieces are searched separately, so their order and the boundary
        // lines are not checked.
        QTest::newRow("form upload")
            << int(HTTP::FormUpload) << "/up" << true << 0 << 200L << "" << QByteArray("POST")
            << QByteArrayList {"name=\"sendfile\"", c, "name=\"filename\"\r\n\r\n名字.bin\r\n",
                               "name=\"path\"\r\n\r\n/目标\r\n", "name=\"submit\"\r\n\r\nsend\r\n"};
        // Unlike PUT, the form rows with a missing file expect code 0 and an empty error text, yet
        // still no request at the server.
        QTest::newRow("form upload, no local file") << int(HTTP::FormUpload) << "/up" << false << 0 << 0L << ""
                                                    << QByteArray() << QByteArrayList {};
        QTest::newRow("form file")
            << int(HTTP::FormFile) << "/up" << true << 0 << 200L << "" << QByteArray("POST")
            << QByteArrayList {"name=\"attachment\"; filename=\"本地 文件.bin\"", c};
        QTest::newRow("form file, no local file") << int(HTTP::FormFile) << "/up" << false << 0 << 0L << ""
                                                  << QByteArray() << QByteArrayList {};
    }
    void transfers()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(bool, fileExists);
        QFETCH(int, result);
        QFETCH(long, status);
        QFETCH(QString, errorText);
        QFETCH(QByteArray, method);
        QFETCH(QByteArrayList, sent);
        // Rows without a local file point at a name that is never created in the temporary folder.
        const QString file = dir_.filePath(fileExists ? QStringLiteral("本地 文件.bin") : QStringLiteral("missing"));
        HttpRequest request;
        request.setUrl(server_.url(path));
        request.setFilePath(file);
        if (type == HTTP::FormUpload)
            request.setFormUpload(file, QStringLiteral("名字.bin"), QStringLiteral("/目标"));
        else if (type == HTTP::FormFile)
            request.setFormFile(file, QStringLiteral("attachment"));
        // The shared server keeps every request from earlier rows, so only the growth from this
        // count is checked.
        const int before = server_.requests().size();
        const ReplyPtr reply = request.perform(HTTP::RequestType(type), true);
        QSignalSpy finished(reply.get(), &HttpReply::finished);
        QSignalSpy progress(reply.get(), &HttpReply::progress);
        // wait() runs the event loop for up to 30 seconds until finished arrives, and exactly one
        // emission is allowed.
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->errorCode(), result);
        QCOMPARE(reply->statusCode(), status);
        QCOMPARE(reply->errorString(), errorText);
        const QList<QByteArray> heads = server_.requests();
        if (method.isEmpty()) {
            QCOMPARE(heads.size(), before);
            return;
        }
        QCOMPARE(heads.size(), before + 1);
        // The request line must begin with the method and a space, for example "PUT /up". On
        // failure, the whole recorded head is printed.
        QVERIFY2(heads.last().startsWith(method + ' '), heads.last().constData());
        const QByteArray body = server_.bodies().last();
        for (const QByteArray& piece : sent)
            QVERIFY2(body.contains(piece), piece.constData());
        if (type == HTTP::Head) {
            QVERIFY(reply->body().isEmpty());
            // The route set "X-Answer", but the lookup uses the lower-case name, so header lookup
            // must ignore case. The 404 answer from an unknown route carries no such header.
            QCOMPARE(reply->headerValue(QStringLiteral("x-answer")), status == 200 ? QStringLiteral("42") : QString());
            QVERIFY(reply->hasHeader(QStringLiteral("Content-Length")));
        } else {
            // "/none" has no route, and the loopback server answers it with the body "no such
            // route".
            QCOMPARE(reply->body(), status == 200 ? QByteArray("stored") : QByteArray("no such route"));
            // Uploads report what they sent.
            QVERIFY(!progress.isEmpty());
            // In the last progress signal both arguments must be equal, and the sent total must be
            // at least 20015. The multipart framing adds bytes on top of that.
            QCOMPARE(progress.last().at(1).toLongLong(), progress.last().at(0).toLongLong());
            QVERIFY(progress.last().at(0).toLongLong() >= content_.size());
        }
    }

    // A transfer run straight from a queue, without perform(), still ends
    // with a reply instead of a crash.
    void runWithoutPerform_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("download") << int(HTTP::Download);
        QTest::newRow("put") << int(HTTP::Put);
        QTest::newRow("head") << int(HTTP::Head);
        QTest::newRow("get") << int(HTTP::Get);
    }
    void runWithoutPerform()
    {
        QFETCH(int, type);
        HttpWrapper transfer;
        transfer.setType(HTTP::RequestType(type));
        transfer.setUrl(server_.url(QStringLiteral("/up")));
        // The download writes to its own file so that it does not overwrite the file that the
        // other types read.
        transfer.setFilePath(dir_.filePath(type == HTTP::Download ? QStringLiteral("queued") : QStringLiteral("本地 文件.bin")));
        // All four types, including Get and Download, must return 0 and leave a reply with status
        // 200.
        QCOMPARE(transfer.run(), 0);
        QVERIFY(transfer.reply());
        QCOMPARE(transfer.reply()->statusCode(), 200L);
    }

private:
    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    QByteArray content_ = QByteArray("local bytes ") + QByteArray(20000, 'x') + "end";
    struct Pool {
        // pool_ is declared after dir_ and server_, so it is built after them and destroyed before
        // them.
        Pool() { HttpManager::instance()->start(2); }
        ~Pool() { HttpManager::instance()->stop(); }
    } pool_;
};

QTEST_GUILESS_MAIN(TestHttpTransferTypes)
#include "test_http_transfer_types.moc"
