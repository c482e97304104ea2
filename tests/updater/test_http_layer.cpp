/*
 * Tests the HTTP layer (HttpRequest, HttpReply, HttpManager) against a LoopbackHttpServer on
 * 127.0.0.1. initTestCase starts the shared manager with 5 and registers routes for plain, large,
 * unsized, missing, redirecting, stalling and echo answers. Each test performs a request, either
 * waiting in place or through the finished signal, and checks the reply's error code, status,
 * body, headers and progress, the file it wrote, and what the server recorded. The TLS cases run
 * their own server with certificates that the openssl command line creates once per run.
 */
#include "http_manager.h"
#include "http_reply.h"
#include "http_request.h"
#include "loopback_http_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <system_error>

namespace {

// Letters cycle in steps of 7 modulo 26, so bytes 0 to 3 are "ahov" and every offset has a known
// expected byte.
QByteArray pattern(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char('a' + (i * 7) % 26);
    return out;
}

// Success needs a normal exit with code 0 within 60 seconds, so a missing openssl binary counts as
// failure.
bool runOpenssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Takes the second space-separated field of the request line; for example, "GET /echo?x=1&
// HTTP/1.1" gives "/echo?x=1&".
QByteArray targetOf(const QByteArray& head)
{
    return head.split('\n').value(0).split(' ').value(1);
}

} // namespace

class TstHttpLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        HttpManager::instance()->start(5);
        body_ = pattern(300000);
        LoopbackHttpServer::Route withLength;
        withLength.body = body_;
        server_.setRoute(QStringLiteral("/len"), withLength);
        LoopbackHttpServer::Route big;
        // This 3 MiB body is larger than the layer's write buffer, as the full-disk rows rely on.
        big.body = pattern(3 << 20);
        server_.setRoute(QStringLiteral("/big"), big);
        LoopbackHttpServer::Route noLength = withLength;
        noLength.sendLength = false;
        // With no length and no ranges, the client has to read until the close.
        noLength.ranges = false;
        server_.setRoute(QStringLiteral("/nolen"), noLength);
        LoopbackHttpServer::Route missing;
        missing.status = 404;
        missing.body = "<html>not here</html>";
        server_.setRoute(QStringLiteral("/missing"), missing);
        LoopbackHttpServer::Route redirect;
        redirect.status = 302;
        redirect.body = "hello";
        // /redirect carries Content-Length 5 and points to /seven, whose only Content-Length, 7,
        // comes from its route headers because sendLength is off there.
        redirect.headers = {{"Location", "/seven"}};
        server_.setRoute(QStringLiteral("/redirect"), redirect);
        LoopbackHttpServer::Route seven;
        seven.body = "1234567";
        seven.sendLength = false;
        seven.headers = {{"content-length", "7"}};
        server_.setRoute(QStringLiteral("/seven"), seven);
        LoopbackHttpServer::Route toFile;
        toFile.status = 302;
        // Redirects to a file: URL, so the test can check that only http and https are followed.
        toFile.headers = {{"Location", "file:///etc/hostname"}};
        server_.setRoute(QStringLiteral("/tofile"), toFile);
        LoopbackHttpServer::Route stall = withLength;
        // Sends the first 1000 bytes of body_ and then goes silent without closing.
        stall.stallAfter = 1000;
        server_.setRoute(QStringLiteral("/stall"), stall);
        // A default route answers 200 with an empty body, whatever the query.
        server_.setRoute(QStringLiteral("/echo"), LoopbackHttpServer::Route {});
        QVERIFY(server_.start());
    }
    void cleanupTestCase()
    {
        HttpManager::instance()->stop();
    }

    void requestTargetAndHeaders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QByteArray>("target");
        // The expected targets show that a '?' is always added and each pair ends with '&' except
        // the last. A trailing '&' means no params followed an existing query. A pair with an
        // empty key is dropped, and spaces and non-ASCII text are percent-encoded while "~-._"
        // stay literal.
        QTest::newRow("no query") << "/echo" << QStringList() << QByteArray("/echo?");
        QTest::newRow("query, no params") << "/echo?x=1" << QStringList() << QByteArray("/echo?x=1&");
        QTest::newRow("ends with ?") << "/echo?" << QStringList {"a", "1", "b", "x y", "", "ignored"}
                                     << QByteArray("/echo?a=1&b=x%20y");
        QTest::newRow("utf-8 encoded") << "/echo" << QStringList {"名", "值~-._"}
                                       << QByteArray("/echo?%E5%90%8D=%E5%80%BC~-._");
    }
    void requestTargetAndHeaders()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, params);
        QFETCH(QByteArray, target);
        const int before = server_.requests().size();
        HttpRequest request;
        request.setUrl(server_.url(path));
        // Params are read as key/value pairs; an odd last item would be skipped.
        for (int i = 0; i + 1 < params.size(); i += 2)
            request.addParam(params.at(i), params.at(i + 1));
        request.addHeader(QStringLiteral("Accept"), QStringLiteral("text/plain"));
        // A header with an empty name must not reach the wire. The Accept header is expected with
        // no space after the colon.
        request.addHeader(QString(), QStringLiteral("dropped"));
        // With false, the reply is complete when perform returns; the tests that pass true wait
        // for finished instead.
        const ReplyPtr reply = request.perform(HTTP::Get, false);
        QCOMPARE(reply->errorCode(), 0);
        QCOMPARE(reply->statusCode(), 200L);
        const QList<QByteArray> seen = server_.requests();
        QCOMPARE(seen.size(), before + 1);
        QCOMPARE(targetOf(seen.last()), target);
        QVERIFY(seen.last().contains("\r\nAccept:text/plain"));
        QVERIFY(!seen.last().contains("dropped"));
    }

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("content");
        // knownTotal says whether the last progress total equals the body length; it is 0 when no
        // Content-Length was sent.
        QTest::addColumn<bool>("knownTotal");
        QTest::newRow("200 with length") << "/len" << 200L << body_ << true;
        QTest::newRow("200 without length") << "/nolen" << 200L << body_ << false;
        QTest::newRow("404 with a body") << "/missing" << 404L << QByteArray("<html>not here</html>") << true;
    }
    void download()
    {
        QFETCH(QString, path);
        QFETCH(long, status);
        QFETCH(QByteArray, content);
        QFETCH(bool, knownTotal);
        const QString file = dir_.filePath(QStringLiteral("dl") + QString::number(++counter_));
        HttpRequest request;
        request.setUrl(server_.url(path));
        request.setFilePath(file);
        const ReplyPtr reply = request.perform(HTTP::Download, true);
        QSignalSpy finished(reply.get(), &HttpReply::finished);
        QSignalSpy progress(reply.get(), &HttpReply::progress);
        QVERIFY(finished.wait(30000));
        QCOMPARE(reply->errorCode(), 0);
        QCOMPARE(reply->statusCode(), status);
        QCOMPARE(reply->errorString(), QString()); // a status is not a transfer failure
        QCOMPARE(readFile(file), content);
        QVERIFY(!progress.isEmpty());
        const QList<QVariant> last = progress.last();
        // The progress arguments are the total, then the bytes received; a total of 0 stands for
        // unknown.
        QCOMPARE(last.at(0).toLongLong(), knownTotal ? qint64(content.size()) : qint64(0));
        QCOMPARE(last.at(1).toLongLong(), qint64(content.size()));
    }

    void downloadResumesFromFileLength()
    {
        const QString file = dir_.filePath(QStringLiteral("resume"));
        // A 1000-byte prefix already on disk makes the download send "Range: bytes=1000-" and
        // append, and the server answers 206.
        writeFile(file, body_.left(1000));
        HttpRequest request;
        request.setUrl(server_.url(QStringLiteral("/len")));
        request.setFilePath(file);
        const ReplyPtr reply = request.perform(HTTP::Download, false);
        QCOMPARE(reply->errorCode(), 0);
        QCOMPARE(reply->statusCode(), 206L);
        QVERIFY(server_.requests().last().toLower().contains("range: bytes=1000-"));
        QCOMPARE(readFile(file), body_);
    }

    // The disk fills while the package comes in: the reply says so in the
    // system's words, not only that a write failed, whether the write that
    // failed was one during the transfer or the last one at the close.
    void fullDiskFailsTheDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("at the close (less than the write buffer)") << "/len";
        QTest::newRow("during the transfer (more than the write buffer)") << "/big";
    }
    void fullDiskFailsTheDownload()
    {
        QFETCH(QString, path);
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        HttpRequest request;
        request.setUrl(server_.url(path));
        request.setFilePath(QStringLiteral("/dev/full")); // every write fails with "no space left"
        const ReplyPtr reply = request.perform(HTTP::Download, false);
        QCOMPARE(reply->errorCode(), 23); // write error
        // fileError() carries the errno of the failed write, which here is ENOSPC.
        QCOMPARE(reply->fileError(), ENOSPC);
        QVERIFY2(reply->errorString().startsWith(QStringLiteral("Failed writing received data to disk/application: ")),
                 qPrintable(reply->errorString()));
        // The message must end with the system's text for ENOSPC, in the local 8-bit encoding.
        QVERIFY2(reply->errorString().endsWith(QString::fromLocal8Bit(std::generic_category().message(ENOSPC).c_str())),
                 qPrintable(reply->errorString()));
    }

    // A package file that cannot even be created (its folder is a file
    // here; on a disk out of inodes it is ENOSPC): nothing is fetched, the
    // reply has no text, and the system's reason still comes with it.
    void unopenableDownloadFileKeepsTheReason()
    {
        // A plain file used as a folder makes creating the target fail with ENOTDIR.
        const QString notAFolder = dir_.filePath(QStringLiteral("plain-file"));
        writeFile(notAFolder, "x");
        const int seen = server_.requests().size();
        HttpRequest request;
        request.setUrl(server_.url(QStringLiteral("/len")));
        request.setFilePath(notAFolder + QStringLiteral("/updatePack.zip"));
        const ReplyPtr reply = request.perform(HTTP::Download, false);
        QCOMPARE(reply->errorCode(), 0);
        // Status 0 and an unchanged request count show that the file is opened before any
        // connection is made.
        QCOMPARE(reply->statusCode(), 0L);
        QCOMPARE(reply->errorString(), QString());
        QCOMPARE(reply->fileError(), ENOTDIR);
        QCOMPARE(server_.requests().size(), seen);
    }

    void redirectsAreFollowedAndLaterHeadersWin()
    {
        HttpRequest request;
        request.setUrl(server_.url(QStringLiteral("/redirect")));
        const ReplyPtr reply = request.perform(HTTP::Get, false);
        QCOMPARE(reply->errorCode(), 0);
        QCOMPARE(reply->statusCode(), 200L);
        QCOMPARE(reply->body(), QByteArray("1234567"));
        // headers() keeps every header block, including the redirect's "Content-Length: 5", while
        // headerValue returns the later 7 and name lookup ignores case.
        QVERIFY(reply->headers().contains("Content-Length: 5"));
        QCOMPARE(reply->headerValue(QStringLiteral("Content-Length")), QStringLiteral("7"));
        QVERIFY(reply->hasHeader(QStringLiteral("CONTENT-LENGTH")));
    }

    void onlyHttpAndHttpsAreSpoken_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("redirect to file") << server_.url(QStringLiteral("/tofile"));
        QTest::newRow("file url") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("ftp url") << QStringLiteral("ftp://127.0.0.1:1/x");
    }
    void onlyHttpAndHttpsAreSpoken()
    {
        QFETCH(QString, url);
        const QString file = dir_.filePath(QStringLiteral("proto") + QString::number(++counter_));
        HttpRequest request;
        request.setUrl(url);
        request.setFilePath(file);
        const ReplyPtr reply = request.perform(HTTP::Download, false);
        QCOMPARE(reply->errorCode(), 1); // unsupported protocol
        QVERIFY(!reply->errorString().isEmpty());
        // QFileInfo reports size 0 both for a missing file and for an empty one, so either outcome
        // passes.
        QCOMPARE(QFileInfo(file).size(), qint64(0));
    }

    void stalledDownloadTimesOut()
    {
        const QString file = dir_.filePath(QStringLiteral("stall"));
        HttpRequest request;
        request.setUrl(server_.url(QStringLiteral("/stall")));
        request.setFilePath(file);
        const ReplyPtr reply = request.perform(HTTP::Download, true);
        QSignalSpy finished(reply.get(), &HttpReply::finished);
        QVERIFY(finished.wait(60000));
        // The stall route never completes, so the layer's own timeout ends the transfer with 28,
        // and the 1000 bytes already received stay on disk.
        QCOMPARE(reply->errorCode(), 28);
        QCOMPARE(reply->errorString(), QStringLiteral("Timeout was reached"));
        QCOMPARE(readFile(file), body_.left(1000));
    }

    void getRetriesOnlyTimeouts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("attempts");
        // Attempts are the requests the server saw: retries + 1 on a timeout, and one for a 404,
        // because a status is not a transfer failure.
        QTest::newRow("timeout, two retries") << "/stall" << 2 << 28 << 3;
        QTest::newRow("timeout, no retry") << "/stall" << 0 << 28 << 1;
        QTest::newRow("404 is not retried") << "/missing" << 2 << 0 << 1;
    }
    void getRetriesOnlyTimeouts()
    {
        QFETCH(QString, path);
        QFETCH(int, retries);
        QFETCH(int, result);
        QFETCH(int, attempts);
        const int before = server_.requests().size();
        HttpRequest request;
        request.setUrl(server_.url(path));
        // Only this positive value is meant to stay in force, so the stall route times out
        // quickly.
        request.setTimeout(1);
        request.setTimeout(0); // ignored
        request.setTimeout(-5); // ignored
        request.setRetryCount(retries);
        const ReplyPtr reply = request.perform(HTTP::Get, false);
        QCOMPARE(reply->errorCode(), result);
        QCOMPARE(server_.requests().size() - before, attempts);
        if (result == 0)
            QCOMPARE(reply->errorString(), QStringLiteral("No error")); // status 404, as the layer reports it
    }

    void certificates_data()
    {
        QTest::addColumn<bool>("caSigned");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<int>("result");
        // Only a server certificate signed by the test CA, with that CA given as the bundle,
        // passes. Every other row fails verification with 60, so a given bundle does not trust a
        // self-signed certificate, and the default store knows neither certificate.
        QTest::newRow("self-signed, default store") << false << false << 60;
        QTest::newRow("self-signed, test CA trusted") << false << true << 60;
        QTest::newRow("test CA cert, default store") << true << false << 60;
        QTest::newRow("test CA cert, test CA trusted") << true << true << 0;
    }
    void certificates()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS backend for the test server");
        QFETCH(bool, caSigned);
        QFETCH(bool, trustTestCa);
        QFETCH(int, result);
        // Certificates are created once and then reused by every row.
        makeCertificates();
        LoopbackHttpServer tls;
        LoopbackHttpServer::Route route;
        route.body = "secret";
        tls.setRoute(QStringLiteral("/x"), route);
        // Each row starts its own TLS server on a fresh port, and the destructor stops it at the
        // end of the row.
        QVERIFY(caSigned ? tls.start(dir_.filePath("server.pem"), dir_.filePath("server.key"))
                         : tls.start(dir_.filePath("self.pem"), dir_.filePath("self.key")));
        HttpRequest request;
        request.setUrl(tls.url(QStringLiteral("/x")));
        if (trustTestCa)
            request.setCaBundle(dir_.filePath("ca.pem"));
        const ReplyPtr reply = request.perform(HTTP::Get, false);
        QCOMPARE(reply->errorCode(), result);
        if (result == 0) {
            QCOMPARE(reply->statusCode(), 200L);
            QCOMPARE(reply->body(), QByteArray("secret"));
        } else {
            QCOMPARE(reply->errorString(), QStringLiteral("SSL peer certificate or SSH remote key was not OK"));
            QVERIFY(reply->body().isEmpty());
        }
    }

    // The receiver connects only after the transfer has ended on its worker:
    // the signal still arrives, once, on the reply's (this) thread.
    void finishedArrivesOnceQueuedEvenWhenConnectedLate_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("result");
        QTest::newRow("download") << int(HTTP::Download) << "late" << 0;
        QTest::newRow("unopenable file") << int(HTTP::Download) << "no/such/folder/f" << 0;
        QTest::newRow("type -1") << -1 << "x" << 48;
        QTest::newRow("type 99") << 99 << "x" << 1;
    }
    void finishedArrivesOnceQueuedEvenWhenConnectedLate()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        QFETCH(int, result);
        HttpRequest request;
        request.setUrl(server_.url(QStringLiteral("/len")));
        request.setFilePath(dir_.filePath(file + QString::number(++counter_)));
        // Types -1 and 99 lie outside the enum; they check that even a request that never runs
        // still posts finished.
        const ReplyPtr reply = request.perform(HTTP::RequestType(type), true);
        // Wait, without processing events, until the worker has posted its
        // end: only then is connecting "late" what this case checks.
        QElapsedTimer waited;
        waited.start();
        // msleep blocks without processing events, so the queued finished call stays undelivered
        // and isFinished() stays false.
        while (!reply->isFinishPosted() && waited.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY(reply->isFinishPosted());
        QVERIFY(!reply->isFinished());
        QThread* deliveredOn = nullptr;
        int calls = 0;
        // Connected only after the end was posted; the lambda also checks that the reply passed in
        // is this one.
        connect(reply.get(), &HttpReply::finished, this, [&](ReplyPtr r) {
            ++calls;
            deliveredOn = QThread::currentThread();
            QCOMPARE(r.get(), reply.get());
        });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30000);
        // A further 200 ms of event processing shows that no second delivery follows.
        QTest::qWait(200);
        QCOMPARE(calls, 1);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(reply->errorCode(), result);
    }

    void stopRunsQueuedTransfersBeforeJoining()
    {
        // With a private pool and start(1), the three downloads queue behind each other, and
        // stop() has to complete all of them before joining.
        HttpManager pool;
        pool.start(1);
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir_.filePath(QStringLiteral("drain%1").arg(i));
            pool.addTask(std::make_shared<QueuedDownload>(server_.url(QStringLiteral("/len")), files.last()));
        }
        pool.stop();
        QCOMPARE(pool.workerCount(), 0);
        for (const QString& f : files)
            QCOMPARE(readFile(f), body_);
    }

private:
    // A transfer queued straight on a pool, as HttpRequest does.
    class QueuedDownload : public HTTP::IRequest {
    public:
        QueuedDownload(const QString& url, const QString& file)
        {
            request_.setUrl(url);
            request_.setFilePath(file);
        }
        // Returns the transfer's error code to the pool as the task result.
        int run() override { return request_.perform(HTTP::Download, false)->errorCode(); }

    private:
        HttpRequest request_;
    };

    void makeCertificates()
    {
        // server.pem is written by the last command, so its presence means the whole set already
        // exists.
        if (QFile::exists(dir_.filePath("server.pem")))
            return;
        const QString d = dir_.path();
        writeFile(dir_.filePath("ext.cnf"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        // Makes P-256 EC keys without a passphrase, which the server's EC-first key loading reads.
        const QStringList ec {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        QVERIFY(runOpenssl(QStringList {"req", "-x509"} + ec + QStringList {"-keyout", "self.key", "-out", "self.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}, d));
        // A separate self-signed CA, which signs the server request below and is later passed as
        // the CA bundle.
        QVERIFY(runOpenssl(QStringList {"req", "-x509"} + ec + QStringList {"-keyout", "ca.key", "-out", "ca.pem", "-days", "1", "-subj", "/CN=Vantiro Test CA"}, d));
        QVERIFY(runOpenssl(QStringList {"req", "-new"} + ec + QStringList {"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}, d));
        QVERIFY(runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "1", "-extfile", "ext.cnf"}, d));
    }
    // Returns an empty array when the file cannot be opened, so a comparison with the expected
    // content also catches a missing file.
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        // A failing QVERIFY here returns from this helper only; the calling test is marked failed
        // but goes on running.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    QByteArray body_ = pattern(300000);
    int counter_ = 0;
};

// Runs without a GUI application, but an event loop still delivers queued signals and feeds the
// spies.
QTEST_GUILESS_MAIN(TstHttpLayer)
#include "test_http_layer.moc"
