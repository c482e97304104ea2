// The account server's requests: their addresses, the envelope and the
// answers a real server may give, against the loopback fixture.
#include "account_api.h"
#include "account_api_error.h"
#include "account_session_port.h"
#include "app_update.h"
#include "await_task.h"
#include "date_only_compare.h"
#include "fake_registry.h"
#include "get_user_info.h"
#include "login_request.h"
#include "loopback_http_fixture.h"
#include "qr_code_generate.h"
#include "send_phone_code.h"
#include "upload_online_event.h"
#include "we_chat_login_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTextCodec>

#include <memory>

namespace {

// Counts sessionExpired calls, so that code403SignsOut can tell whether the API reported an
// expired session.
class RecordingSession : public AccountSessionPort {
public:
    int expired = 0;
    void sessionExpired() override { ++expired; }
};

// Registry key holding the "guid" value that url() sets from the machine column; the "source"
// value for the channel column sits under kSourceKey.
const QString kMachineKey = QStringLiteral("Software\\orlenga");
const QString kSourceKey = QStringLiteral("Software\\parvex_win");

// Any kind not listed, "update" included, yields AppUpdate. The arguments are chosen so they show
// up in the query: the phone 13800000000, the code 4321, the token "tok&en" whose & must be
// escaped as %26, and the temporary id 77.
std::unique_ptr<AccountRequest> makeRequest(const QString& kind, const AccountApi& api)
{
    if (kind == "sms")
        return std::make_unique<SendPhoneCode>(api, "13800000000");
    if (kind == "login")
        return std::make_unique<LoginRequest>(api, "13800000000", "4321");
    if (kind == "profile")
        return std::make_unique<GetUserInfo>(api, "tok&en");
    if (kind == "ewm")
        return std::make_unique<QRCodeGenerate>(api);
    if (kind == "check")
        return std::make_unique<WeChatLoginCheck>(api, "77");
    if (kind == "online")
        return std::make_unique<UploadOnlineEvent>(api);
    return std::make_unique<AppUpdate>(api);
}

// Returns the text of the AccountApiError that generateURL raises, or an empty string if it
// succeeds. Exceptions of other types propagate.
QString errorOf(QCoro::Task<QUrl> task)
{
    try {
        testing::await(std::move(task));
    } catch (const AccountApiError& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestAccountApi : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once, so every test shares one listening server. init clears the recorded
    // requests before each test, so requestsTo counts only that test's requests.
    void initTestCase() { QVERIFY(server_.listen()); }
    void init() { server_.clearRequests(); }

    void endpointSetting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://account.example.org" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:1" << true;
        QTest::newRow("http remote host") << "http://account.example.org" << false;
        QTest::newRow("http look-alike") << "http://127.0.0.1.example.org" << false;
        QTest::newRow("other scheme") << "ftp://account.example.org" << false;
        QTest::newRow("no scheme") << "account.example.org" << false;
        QTest::newRow("credentials") << "https://u:p@account.example.org" << false;
    }

    void endpointSetting()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(AccountApiEndpoint::accept(address).has_value(), accepted);
        // fromSetting always yields a base. An accepted address is used as given, while a refused
        // one falls back to a base with the https scheme.
        const QUrl used = AccountApiEndpoint::fromSetting(address).base();
        QCOMPARE(used == QUrl(address), accepted);
        if (!accepted)
            QCOMPARE(used.scheme(), QStringLiteral("https"));
    }

    // The query is compared as one string, so the order of its items matters. A missing registry
    // key sends an empty value, but a value of the wrong type aborts with the error text in the
    // query column, before any address exists.
    void url_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("machine"); // "key missing", "not a string" or the value
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query"); // or the error text
        // Leads every query except update's, which has its own shorter form.
        const QString base = "os=1&soft_id=parvex_win&curr_ver=1.0.0.0&device_id=1";
        QTest::newRow("sms") << "sms"
                             << "M1"
                             << "S1"
                             << "/api/sms" << base + "&mac_code=M1&device_code=M1&phone=13800000000";
        // For login, mac_code carries the SMS code 4321 rather than the machine value, while
        // device_code keeps M1.
        QTest::newRow("login: SMS code in mac_code") << "login"
                                                     << "M1"
                                                     << "S1"
                                                     << "/api/login_phone"
                                                     << base + "&mac_code=4321&device_code=M1&phone=13800000000&code=4321&source=S1";
        // The space in "M 1" becomes %20, and the & in the token becomes %26 so it cannot split
        // the query.
        QTest::newRow("profile, escaped") << "profile"
                                          << "M 1"
                                          << "S1"
                                          << "/api/mem_profile"
                                          << base + "&mac_code=M%201&device_code=M%201&token=tok%26en&source=S1";
        QTest::newRow("ewm") << "ewm"
                             << "M1"
                             << "S1"
                             << "/api/ewm" << base + "&mac_code=M1&device_code=M1&source=S1";
        QTest::newRow("check") << "check"
                               << "M1"
                               << "S1"
                               << "/api/getToken" << base + "&mac_code=M1&device_code=M1&temporary_id=77&source=S1";
        QTest::newRow("online") << "online"
                                << "M1"
                                << "S1"
                                << "/api/report/online" << base + "&mac_code=M1&device_code=M1&source=S1";
        QTest::newRow("update") << "update"
                                << "M1"
                                << "S1"
                                << "/api/config/update"
                                << "curr_ver=1.0.0.0&soft_id=parvex_win&source=S1&os_type=1";
        QTest::newRow("machine key missing: sent empty") << "sms"
                                                         << "key missing"
                                                         << "S1"
                                                         << "/api/sms" << base + "&mac_code=&device_code=&phone=13800000000";
        QTest::newRow("machine value not a string") << "sms"
                                                    << "not a string"
                                                    << "S1"
                                                    << ""
                                                    << "机器码不能为空";
        // Both values are bad here, yet the machine error is reported, so the machine value is
        // read before the channel value.
        QTest::newRow("machine value read first") << "profile"
                                                  << "not a string"
                                                  << "not a string"
                                                  << ""
                                                  << "机器码不能为空";
        // The sms query carries no source item, so a bad channel value does not stop it. Login,
        // ewm and update all refuse.
        QTest::newRow("no channel code: sms still goes") << "sms"
                                                         << "M1"
                                                         << "not a string"
                                                         << "/api/sms" << base + "&mac_code=M1&device_code=M1&phone=13800000000";
        QTest::newRow("no channel code: login") << "login"
                                                << "M1"
                                                << "not a string"
                                                << ""
                                                << "渠道码不能为空";
        QTest::newRow("no channel code: ewm") << "ewm"
                                              << "M1"
                                              << "not a string"
                                              << ""
                                              << "渠道码不能为空";
        QTest::newRow("no channel code: update") << "update"
                                                 << "M1"
                                                 << "not a string"
                                                 << ""
                                                 << "渠道码不能为空";
        // update uses neither mac_code nor device_code, so a bad machine value has no effect on
        // it.
        QTest::newRow("update ignores the machine code") << "update"
                                                         << "not a string"
                                                         << "S1"
                                                         << "/api/config/update"
                                                         << "curr_ver=1.0.0.0&soft_id=parvex_win&source=S1&os_type=1";
        QTest::newRow("channel key missing: sent empty") << "online"
                                                         << "M1"
                                                         << "key missing"
                                                         << "/api/report/online" << base + "&mac_code=M1&device_code=M1&source=";
        // Non-ASCII values are sent as UTF-8 percent escapes: 机 is the three bytes E6 9C BA.
        QTest::newRow("chinese value") << "ewm"
                                       << "机"
                                       << "S1"
                                       << "/api/ewm" << base + "&mac_code=%E6%9C%BA&device_code=%E6%9C%BA&source=S1";
    }

    void url()
    {
        QFETCH(QString, kind);
        QFETCH(QString, machine);
        QFETCH(QString, source);
        QFETCH(QString, path);
        QFETCH(QString, query);
        FakeRegistry registry;
        // Turns a row's text into registry state. "key missing" leaves the name absent, "not a
        // string" stores std::nullopt under the name, and anything else is stored as the string.
        auto set = [&](const QString& key, const QString& name, const QString& v) {
            if (v == "key missing")
                return;
            if (v == "not a string")
                registry.keys[key][name] = std::nullopt;
            else
                registry.keys[key][name] = v;
        };
        set(kMachineKey, "guid", machine);
        set(kSourceKey, "source", source);
        // Only generateURL is awaited below, so this host is never contacted.
        AccountApi api(AccountApiEndpoint(QUrl("https://account.example.org")), registry);
        auto request = makeRequest(kind, api);
        // An empty path marks an error row, whose query column holds the expected error text.
        if (path.isEmpty()) {
            QCOMPARE(errorOf(request->generateURL()), query);
            return;
        }
        const QUrl url = testing::await(request->generateURL());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), path);
        // FullyEncoded keeps the percent escapes, so the comparison is made on the exact ASCII
        // that would be sent.
        QCOMPARE(QString::fromLatin1(url.query(QUrl::FullyEncoded).toLatin1()), query);
    }

    // A body with no charset, no content type or an unknown charset is read as UTF-8. GBK and a
    // quoted ISO-8859-1 charset go through their own codecs. The envelope must be an object with
    // an integral numeric code and a string msg, otherwise fetch throws. Rows with code -1 expect
    // that error text.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("gzip");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg"); // or the error text when code is -1
        QTest::newRow("utf-8") << QByteArray(R"({"code":0,"msg":"成功","data":{}})") << QByteArray("application/json; charset=utf-8") << false << 0 << "成功";
        QTest::newRow("no charset is UTF-8") << QByteArray(R"({"code":1,"msg":"验证码错误","data":null})") << QByteArray("application/json") << false << 1 << "验证码错误";
        QTest::newRow("no content type") << QByteArray(R"({"code":1,"msg":"验证码错误"})") << QByteArray() << false << 1 << "验证码错误";
        QTest::newRow("unknown charset") << QByteArray(R"({"code":1,"msg":"错"})") << QByteArray("application/json; charset=x-nothing") << false << 1 << "错";
        QTest::newRow("gbk") << QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral(R"({"code":2,"msg":"请稍后"})"))
                             << QByteArray("application/json; charset=GBK") << false << 2 << "请稍后";
        // \xe9 is the single Latin-1 byte for é, which decoding the body as UTF-8 would not
        // produce.
        QTest::newRow("quoted latin-1") << QByteArray("{\"code\":3,\"msg\":\"caf\xe9\"}") << QByteArray("application/json; charset=\"ISO-8859-1\"") << false << 3 << "café";
        QTest::newRow("gzip") << QByteArray(R"({"code":0,"msg":"好"})") << QByteArray("application/json") << true << 0 << "好";
        // A null msg is refused even when the code says success.
        QTest::newRow("msg null, code 0") << QByteArray(R"({"code":0,"msg":null,"data":{}})") << QByteArray("application/json") << false << -1 << "服务器应答无效";
        QTest::newRow("msg missing") << QByteArray(R"({"code":0})") << QByteArray("application/json") << false << -1 << "服务器应答无效";
        QTest::newRow("code a text") << QByteArray(R"({"code":"0","msg":""})") << QByteArray("application/json") << false << -1 << "服务器应答无效";
        // A code of 0.5 is refused, so the code must be a whole number, not merely a number.
        QTest::newRow("code a fraction") << QByteArray(R"({"code":0.5,"msg":""})") << QByteArray("application/json") << false << -1 << "服务器应答无效";
        QTest::newRow("not an object") << QByteArray(R"([1,2])") << QByteArray("application/json") << false << -1 << "服务器应答无效";
        QTest::newRow("not JSON") << QByteArray("<html>") << QByteArray("text/html") << false << -1 << "服务器应答无效";
    }

    void answers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, gzip);
        QFETCH(int, code);
        QFETCH(QString, msg);
        auto route = LoopbackHttpFixture::json(body, contentType);
        route.gzip = gzip;
        server_.setRoute("/api/ewm", route);
        FakeRegistry registry;
        // The registry is empty, so every machine and channel item is sent empty. As url() shows,
        // the address is still built.
        AccountApi api(AccountApiEndpoint(server_.url()), registry);
        QRCodeGenerate request(api);
        try {
            // An error row ends in the catch block, which asserts that the row expected an error.
            // A success row that throws fails there instead.
            const BaseModel m = testing::await(api.fetch(request));
            QCOMPARE(m.code, code);
            QCOMPARE(m.msg, msg);
        } catch (const AccountApiError& e) {
            QCOMPARE(code, -1);
            QCOMPARE(e.text(), msg);
        }
        // Exactly one request is made, so an invalid answer is not retried. It must also be a GET
        // that offers gzip.
        QCOMPARE(server_.requestsTo("/api/ewm").size(), 1);
        const auto sent = server_.requestsTo("/api/ewm").first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QVERIFY(sent.header("accept-encoding").contains("gzip"));
    }

    // A dropped connection gives the connection-failure text. A silent server and a trickling one
    // both give the timeout text. HTTP status 500 gives a text that names the status.
    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("dropped") << int(LoopbackHttpFixture::Fault::Drop) << 200 << "网络连接失败";
        QTest::newRow("silent: timed out") << int(LoopbackHttpFixture::Fault::Silent) << 200 << "请求超时";
        QTest::newRow("trickling: timed out") << int(LoopbackHttpFixture::Fault::Trickle) << 200 << "请求超时";
        QTest::newRow("server error") << int(LoopbackHttpFixture::Fault::None) << 500 << "服务器错误（500）";
    }

    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QString, error);
        auto route = LoopbackHttpFixture::json(R"({"code":0,"msg":""})");
        route.fault = LoopbackHttpFixture::Fault(fault);
        route.status = status;
        server_.setRoute("/api/sms", route);
        FakeRegistry registry;
        AccountApi api(AccountApiEndpoint(server_.url()), registry);
        // A 300 ms limit keeps the two timeout rows short.
        api.setTimeoutMs(300);
        SendPhoneCode request(api, "13800000000");
        QString got;
        try {
            testing::await(api.fetch(request));
        } catch (const AccountApiError& e) {
            got = e.text();
        }
        QCOMPARE(got, error);
        // The error text must not echo the server's address or the phone number that was sent.
        QVERIFY2(!got.contains("127.0.0.1") && !got.contains("13800000000"), "the error text holds no address");
    }

    // An answer without end, or one that inflates to gigabytes, fails the
    // request with a sentence instead of filling the memory.
    void hugeAnswers_data()
    {
        QTest::addColumn<bool>("bomb");
        QTest::newRow("endless body") << false;
        QTest::newRow("gzip bomb") << true;
    }
    void hugeAnswers()
    {
        QFETCH(bool, bomb);
        LoopbackHttpFixture::Route route;
        if (bomb) {
            // 100 MiB of spaces compresses to a small body but inflates past the limit, so the
            // limit is applied to the inflated data.
            route.body = LoopbackHttpFixture::gzip(QByteArray(100 * 1024 * 1024, ' '));
            route.headers = {{"Content-Encoding", "gzip"}};
        } else {
            // The body opens a msg string that never closes, and the Endless fault keeps the body
            // coming.
            route.body = "{\"code\":0,\"msg\":\"";
            route.fault = LoopbackHttpFixture::Fault::Endless;
        }
        server_.setRoute("/api/ewm", route);
        FakeRegistry registry;
        registry.keys["Software\\orlenga"]["guid"] = QStringLiteral("G");
        registry.keys["Software\\parvex_win"]["source"] = QStringLiteral("S");
        AccountApi api(AccountApiEndpoint(server_.url()), registry);
        QRCodeGenerate request(api);
        QString got;
        try {
            // The wait is raised to 60 seconds, since reading up to the limit may take longer than
            // the default wait.
            testing::await(api.fetch(request), std::chrono::seconds(60));
        } catch (const AccountApiError& e) {
            got = e.text();
        }
        // Both cases end in the same text, rather than in a parse error or a timeout.
        QCOMPARE(got, QStringLiteral("服务器返回的数据过大"));
    }

    void unreachableServer()
    {
        QUrl url;
        {
            // The fixture listens and is destroyed when the scope ends, so the address it gave no
            // longer has a server behind it.
            LoopbackHttpFixture gone;
            QVERIFY(gone.listen());
            url = gone.url();
        }
        FakeRegistry registry;
        AccountApi api(AccountApiEndpoint(url), registry);
        SendPhoneCode request(api, "1");
        QString got;
        try {
            testing::await(api.fetch(request));
        } catch (const AccountApiError& e) {
            got = e.text();
        }
        QCOMPARE(got, QStringLiteral("网络连接失败"));
    }

    // Code 403 in the envelope's code field calls sessionExpired on every endpoint tried, login
    // and update included. 401 is an ordinary failure. The HTTP status stays at the route's
    // default.
    void code403SignsOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expired");
        QTest::newRow("profile 403") << "/api/mem_profile" << 403 << 1;
        QTest::newRow("login 403") << "/api/login_phone" << 403 << 1;
        QTest::newRow("update 403") << "/api/config/update" << 403 << 1;
        QTest::newRow("profile 401 is only a failure") << "/api/mem_profile" << 401 << 0;
    }

    void code403SignsOut()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(int, expired);
        // For the first row the body is {"code":403,"msg":"x","data":null}.
        server_.setRoute(path, LoopbackHttpFixture::json(QByteArray(R"({"code":)") + QByteArray::number(code) + R"(,"msg":"x","data":null})"));
        FakeRegistry registry;
        RecordingSession session;
        AccountApi api(AccountApiEndpoint(server_.url()), registry, &session);
        std::unique_ptr<AccountRequest> request;
        if (path == "/api/mem_profile")
            request = std::make_unique<GetUserInfo>(api, "t");
        else if (path == "/api/login_phone")
            request = std::make_unique<LoginRequest>(api, "13800000000", "1");
        else
            request = std::make_unique<AppUpdate>(api);
        // A 403 answer is still returned as a model, not thrown.
        const BaseModel m = testing::await(api.fetch(*request));
        // The caller still sees the failure and its message.
        QCOMPARE(m.code, code);
        QCOMPARE(m.msg, QStringLiteral("x"));
        QCOMPARE(session.expired, expired);
    }

    // Checks the fixture itself. A gzip-encoded POST body is recorded inflated, with bodyWasGzip
    // set, and its query is parsed.
    void fixtureTakesGzipBodies()
    {
        server_.setRoute("/upload", LoopbackHttpFixture::json("{}"));
        QNetworkAccessManager nam;
        QNetworkRequest req(server_.url("/upload?a=1"));
        req.setRawHeader("Content-Encoding", "gzip");
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // reply is declared after nam, so it is destroyed before the manager that created it.
        std::unique_ptr<QNetworkReply> reply(nam.post(req, LoopbackHttpFixture::gzip("{\"k\":\"值\"}")));
        QTRY_VERIFY(reply->isFinished());
        const auto got = server_.requestsTo("/upload");
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].bodyWasGzip);
        QCOMPARE(got[0].body, QByteArray("{\"k\":\"值\"}"));
        QCOMPARE(got[0].query.queryItemValue("a"), QStringLiteral("1"));
    }

    // Only the calendar dates are compared, each read in its own zone. In the last row both show 1
    // March, although their times differ and one is at UTC+1.
    void isSameDate_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same day, other time") << QDateTime(QDate(2024, 3, 1), QTime(23, 59)) << QDateTime(QDate(2024, 3, 1), QTime(0, 0)) << true;
        QTest::newRow("other year") << QDateTime(QDate(2024, 3, 1), QTime()) << QDateTime(QDate(2023, 3, 1), QTime()) << false;
        QTest::newRow("other month") << QDateTime(QDate(2024, 4, 1), QTime()) << QDateTime(QDate(2024, 3, 1), QTime()) << false;
        QTest::newRow("each in its own zone") << QDateTime(QDate(2024, 3, 1), QTime(23, 0), Qt::OffsetFromUTC, 3600)
                                              << QDateTime(QDate(2024, 3, 1), QTime(22, 30), Qt::UTC) << true;
    }

    void isSameDate()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);
        QCOMPARE(DateOnlyCompare::isSameDate(a, b), same);
    }

private:
    // A single fixture serves every test. initTestCase starts it listening, and init clears its
    // log.
    LoopbackHttpFixture server_;
};

// Builds a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestAccountApi)
#include "test_account_api.moc"
