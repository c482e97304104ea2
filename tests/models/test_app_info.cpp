// The main window's background operations against the loopback fixture as
// configuration and account server, with a recording core and window: the
// server set-up, the daily online report and the update check, and the
// hand-over to the updater.
#include "account_api.h"
#include "app_info.h"
#include "app_info_port.h"
#include "await_task.h"
#include "config_server.h"
#include "fake_registry.h"
#include "ip_model.h"
#include "loopback_http_fixture.h"
#include "online_date.h"
#include "preferences_store.h"
#include "update_check_model.h"
#include "update_launcher.h"
#include "update_panel_content.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Records each call in order as text in calls and keeps options in a map. failOn names one
// operation that throws: "test", "get", or "set " plus a key.
class RecordingPort : public AppInfoPort {
public:
    QStringList calls;
    QMap<QString, QString> options;
    // Returned by the server check. An empty text accepts the server; any other text is the core's
    // rejection.
    QString serverAnswer; // "" accepts the server
    QString failOn; // an operation name that throws
    QList<UpdatePanelContent> panels;

    // The exception's text, "core call failed", is what the setup's debug line reports as its
    // detail.
    void fail(const QString& op)
    {
        if (op == failOn)
            throw std::runtime_error("core call failed");
    }
    QCoro::Task<QString> mainTestIfValidServer(QString server) override
    {
        // Recorded before fail(), so a failing check still shows in calls.
        calls << "test " + server;
        fail("test");
        co_return serverAnswer;
    }
    QCoro::Task<QString> mainGetOption(QString key) override
    {
        // Reads are not recorded, so calls lists only writes and effects.
        fail("get");
        co_return options.value(key);
    }
    QCoro::Task<> mainSetOption(QString key, QString value) override
    {
        // Recorded before fail() and stored after it. A failing write therefore appears in calls
        // but leaves options unchanged.
        calls << "set " + key + "=" + value;
        fail("set " + key);
        options[key] = value;
        co_return;
    }
    QCoro::Task<> logOutApiUser() override
    {
        calls << "logOut";
        co_return;
    }
    void startService() override { calls << "startService"; }
    void pluginSyncUi(QString syncTo) override { calls << "pluginSyncUi " + syncTo; }
    void pluginListReload() override { calls << "pluginListReload"; }
    void toast(const QString& text) override { calls << "toast " + text; }
    void showUpdatePanel(const UpdatePanelContent& content) override
    {
        calls << "panel";
        panels << content;
    }
};

// The setup's four writes in order: the server, the relay and API servers cleared to empty, then
// the key.
const QStringList kFourWrites(const QString& server, const QString& key)
{
    return {"set custom-rendezvous-server=" + server, "set relay-server=", "set api-server=", "set key=" + key};
}

// What follows a full set of writes: the service starts, the plugin UI syncs to "main", and the
// plugin list reloads.
const QStringList kStarted {"startService", "pluginSyncUi main", "pluginListReload"};

} // namespace

// The server, registry and temporary directory live for the whole run. init() gives each slot and
// data row a fresh store, port, clock and AppInfo.
class TestAppInfo : public QObject {
    Q_OBJECT
    LoopbackHttpFixture server_;
    FakeRegistry registry_;
    QTemporaryDir dir_;
    std::unique_ptr<PreferencesStore> prefs_;
    std::shared_ptr<AccountApi> api_;
    std::shared_ptr<RecordingPort> port_;
    std::unique_ptr<AppInfo> info_;
    // A fixed clock that AppInfo reads through Services::now, so stored dates are predictable.
    QDateTime now_;

    // Must run after port_ or prefs_ are replaced, because AppInfo holds the services it was built
    // with.
    void makeInfo()
    {
        AppInfo::Services s;
        s.api = api_;
        s.config = std::make_shared<ConfigServer>(server_.url());
        s.port = port_;
        s.preferences = prefs_.get();
        // Captures this, so a later change to now_ reaches AppInfo without rebuilding it.
        s.now = [this] { return now_; };
        info_ = std::make_unique<AppInfo>(s);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server_.listen());
        QVERIFY(dir_.isValid());
        // These registry values become mac_code M1 and source S1 in the online report, and source
        // S1 in the update query.
        registry_.keys["Software\\orlenga"]["guid"] = QStringLiteral("M1");
        registry_.keys["Software\\parvex_win"]["source"] = QStringLiteral("S1");
        api_ = std::make_shared<AccountApi>(AccountApiEndpoint(server_.url()), registry_);
    }

    void init()
    {
        // Cleared per row, so requestsTo only counts this row's requests.
        server_.clearRequests();
        // Removing the file makes the new store start with no online date.
        QFile::remove(dir_.filePath("prefs.json"));
        prefs_ = std::make_unique<PreferencesStore>(dir_.filePath("prefs.json"));
        port_ = std::make_shared<RecordingPort>();
        // Ten o'clock local time on a fixed day. The online rows are written relative to it.
        now_ = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime);
        makeInfo();
    }

    void setupNetwork_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("before"); // "custom-rendezvous-server" before
        QTest::addColumn<QString>("rejection"); // the core's answer to the check
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QStringList>("calls");

        // No entries, or no "list" at all, means nothing is checked, written or started.
        QTest::newRow("empty list") << QByteArray(R"({"list":[]})") << ""
                                    << ""
                                    << "" << QStringList {};
        QTest::newRow("no list") << QByteArray(R"({"other":1})") << ""
                                 << ""
                                 << "" << QStringList {};
        // Only the first entry is used. Its IP and Key are trimmed of spaces and the newline.
        QTest::newRow("first server, trimmed, nothing set before")
            << QByteArray(R"({"list":[{"IP":" rs.example.org:21116 ","Key":" k1\n"},{"IP":"second","Key":"k2"}]})") << ""
            << ""
            << "" << QStringList {"test rs.example.org:21116"} + kFourWrites("rs.example.org:21116", "k1") + kStarted;
        // The server matches the one set before, so no sign-out happens.
        QTest::newRow("same server: no sign-out")
            << QByteArray(R"({"list":[{"IP":"rs.example.org","Key":"k"}]})") << "rs.example.org"
            << ""
            << "" << QStringList {"test rs.example.org"} + kFourWrites("rs.example.org", "k") + kStarted;
        // A different server signs the user out before any write.
        QTest::newRow("another server: sign-out before the writes")
            << QByteArray(R"({"list":[{"IP":"new.example.org","Key":"k"}]})") << "old.example.org"
            << ""
            << "" << QStringList {"test new.example.org", "logOut"} + kFourWrites("new.example.org", "k") + kStarted;
        // An entry without IP skips the check and writes an empty server. That differs from the
        // old one, so the user is signed out.
        QTest::newRow("no IP: no check, server cleared")
            << QByteArray(R"({"list":[{"Key":"k"}]})") << "old.example.org"
            << ""
            << "" << QStringList {"logOut"} + kFourWrites("", "k") + kStarted;
        // A non-empty answer from the check stops everything after it.
        QTest::newRow("rejected server changes nothing")
            << QByteArray(R"({"list":[{"IP":"bad host","Key":"k"}]})") << "old.example.org"
            << "Invalid server"
            << "" << QStringList {"test bad host"};
        // Unreadable answers end in a toast and nothing else.
        QTest::newRow("not JSON: toast") << QByteArray("<html>") << ""
                                         << ""
                                         << "" << QStringList {"toast 服务器错误：服务器返回的数据无法读取"};
        QTest::newRow("IP not a text: toast")
            << QByteArray(R"({"list":[{"IP":5}]})") << ""
            << ""
            << "" << QStringList {"toast 服务器错误：服务器返回的数据无法读取"};
        // The write of relay-server throws. The writes before it stay, nothing after it runs, and
        // a toast follows.
        QTest::newRow("a failing write keeps the earlier ones")
            << QByteArray(R"({"list":[{"IP":"rs","Key":"k"}]})") << ""
            << ""
            << "set relay-server"
            << QStringList {"test rs", "set custom-rendezvous-server=rs", "set relay-server=", "toast 服务器错误：无法应用服务器设置"};
    }

    // The user reads a sentence of the interface's language after the
    // toast's "服务器错误："; what went wrong inside goes to the debug output.
    void setupFailureIsASentence_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("detail");
        const QString unreadable = QStringLiteral("服务器返回的数据无法读取");
        const QString notApplied = QStringLiteral("无法应用服务器设置");
        // Each malformed shape gives the same sentence to the user but its own detail in the debug
        // line.
        QTest::newRow("not JSON") << QByteArray("<html>") << "" << unreadable << "the answer is not a JSON object";
        QTest::newRow("a list, not an object") << QByteArray("[1]") << "" << unreadable << "the answer is not a JSON object";
        QTest::newRow("an entry not an object") << QByteArray(R"({"list":["rs"]})") << "" << unreadable
                                                << "an entry of the configuration's \"list\" is not an object";
        QTest::newRow("list not a list") << QByteArray(R"({"list":5})") << "" << unreadable << "the configuration's \"list\" is not a list";
        // Throws from the core, at the check or at the last write, give the not-applied sentence
        // with the exception's text as detail.
        QTest::newRow("the core fails the check") << QByteArray(R"({"list":[{"IP":"rs"}]})") << "test" << notApplied << "core call failed";
        QTest::newRow("the core fails a write") << QByteArray(R"({"list":[{"IP":"rs"}]})") << "set key" << notApplied << "core call failed";
    }
    void setupFailureIsASentence()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failOn);
        QFETCH(QString, sentence);
        QFETCH(QString, detail);
        server_.setRoute("/api/config", LoopbackHttpFixture::json(answer));
        port_->failOn = failOn;
        // QTest fails the slot if this debug line is not emitted, so the detail is checked as well
        // as the toast.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("setupNetwork failed: " + detail));
        testing::await(info_->setupNetwork());
        // Filtered to toasts, since writes before a failure are also recorded in calls.
        QStringList toasts = port_->calls.filter(QRegularExpression("^toast "));
        QCOMPARE(toasts, QStringList {"toast 服务器错误：" + sentence});
    }

    void setupNetwork()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, before);
        QFETCH(QString, rejection);
        QFETCH(QString, failOn);
        QFETCH(QStringList, calls);
        server_.setRoute("/api/config", LoopbackHttpFixture::json(answer));
        port_->options["custom-rendezvous-server"] = before;
        // Seeded so the rejection row can show the relay server is left untouched.
        port_->options["relay-server"] = "relay.old";
        port_->serverAnswer = rejection;
        port_->failOn = failOn;
        testing::await(info_->setupNetwork());
        QCOMPARE(port_->calls, calls);
        // Exactly one configuration request per setup, sent without a query string.
        QCOMPARE(server_.requestsTo("/api/config").size(), 1);
        QVERIFY(server_.requestsTo("/api/config").first().query.isEmpty());
        // On rejection, both the server and the relay keep their earlier values.
        if (!rejection.isEmpty()) {
            QCOMPARE(port_->options.value("custom-rendezvous-server"), before);
            QCOMPARE(port_->options.value("relay-server"), QStringLiteral("relay.old"));
        }
    }

    // An error status is said once, not as "服务器错误：服务器错误（500）".
    void setupErrorStatusIsSaidOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("503") << 503;
    }
    void setupErrorStatusIsSaidOnce()
    {
        QFETCH(int, status);
        // An HTML page with an error status; its body must never reach the user.
        LoopbackHttpFixture::Route route = LoopbackHttpFixture::json("<html><body>error</body></html>", "text/html");
        route.status = status;
        server_.setRoute("/api/config", route);
        // The debug line carries the status phrase. The toast uses a different sentence with the
        // status in brackets, so the error phrase appears only once.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("setupNetwork failed: 服务器错误（%1）").arg(status)));
        testing::await(info_->setupNetwork());
        QCOMPARE(port_->calls.filter(QRegularExpression("^toast ")), QStringList {QStringLiteral("toast 服务器错误：无法获取服务器设置（%1）").arg(status)});
    }

    void setupNetworkWithoutServer()
    {
        // A refused connection is an error like any other.
        auto closed = std::make_shared<ConfigServer>(QUrl("http://127.0.0.1:1"));
        // Port 1 on loopback gets a refused connection. The members are given in order: api,
        // config, port, preferences, clock, and an empty last one.
        AppInfo::Services s {api_, closed, port_, prefs_.get(), [this] { return now_; }, {}};
        AppInfo info(s);
        testing::await(info.setupNetwork());
        // Only the toast; no check and no write happen.
        QCOMPARE(port_->calls, QStringList {"toast 服务器错误：网络连接失败"});
    }

    void configServerSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("used");
        // Empty, plain http to a non-loopback host, and text without a scheme all fall back to the
        // default. https is kept for any host, and http only for loopback.
        QTest::newRow("empty: default") << "" << ConfigServer::defaultAddress();
        QTest::newRow("https") << "https://cfg.example.org"
                               << "https://cfg.example.org";
        QTest::newRow("http loopback") << "http://127.0.0.1:9000"
                                       << "http://127.0.0.1:9000";
        QTest::newRow("http elsewhere: default") << "http://cfg.example.org" << ConfigServer::defaultAddress();
        QTest::newRow("no scheme: default") << "cfg.example.org" << ConfigServer::defaultAddress();
    }

    void configServerSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, used);
        QCOMPARE(ConfigServer::addressFromSetting(setting), QUrl(used));
    }

    void online_data()
    {
        QTest::addColumn<QString>("stored"); // "onlineDate" before; "<none>" for missing
        QTest::addColumn<int>("status"); // of the answer; 0 for no server
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("stored_now");

        const QByteArray ok = R"({"code":0,"msg":"ok","data":null})";
        // The stored time is compared by day only: any time earlier on the clock's day means no
        // report and an unchanged value.
        QTest::newRow("earlier today: not sent") << "2026-03-01 08:05:09.123" << 200 << ok << false << false;
        // A six-digit fraction is still read as the same day.
        QTest::newRow("today with microseconds: not sent") << "2026-03-01 00:00:00.000456" << 200 << ok << false << false;
        // The day before sends the report and stores the new time.
        QTest::newRow("yesterday: sent") << "2026-02-28 23:59:59.999" << 200 << ok << true << true;
        QTest::newRow("missing: sent") << "<none>" << 200 << ok << true << true;
        // Empty, unreadable or impossible stored dates all count as not reported today.
        QTest::newRow("empty: sent") << "" << 200 << ok << true << true;
        QTest::newRow("garbage: sent") << "yesterday-ish" << 200 << ok << true << true;
        QTest::newRow("no such day: sent") << "2026-02-30 10:00:00.000" << 200 << ok << true << true;
        // A code other than 0 keeps the old value, so the next call reports again.
        QTest::newRow("refused with code 1: repeated next time")
            << "<none>" << 200 << QByteArray(R"({"code":1,"msg":"no","data":null})") << true << false;
        // A dropped connection or a non-envelope answer still stores the date, so there is no
        // retry that day.
        QTest::newRow("no answer: counts as reported") << "<none>" << 0 << QByteArray() << true << true;
        QTest::newRow("unreadable answer: counts as reported") << "<none>" << 200 << QByteArray("[]") << true << true;
    }

    void online()
    {
        QFETCH(QString, stored);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, sent);
        QFETCH(bool, stored_now);
        if (stored != "<none>")
            prefs_->setValue(AppInfo::onlineDateKey(), stored);
        LoopbackHttpFixture::Route route = LoopbackHttpFixture::json(answer);
        if (status == 0)
            route.fault = LoopbackHttpFixture::Fault::Drop;
        server_.setRoute("/api/report/online", route);
        testing::await(info_->online());
        const auto requests = server_.requestsTo("/api/report/online");
        // A dropped connection may be tried once more by the HTTP client.
        QCOMPARE(!requests.isEmpty(), sent);
        if (sent) {
            QCOMPARE(requests.first().query.queryItemValue("mac_code"), QStringLiteral("M1"));
            QCOMPARE(requests.first().query.queryItemValue("source"), QStringLiteral("S1"));
        }
        const QString after = prefs_->value(AppInfo::onlineDateKey()).toString();
        if (stored_now)
            QCOMPARE(after, QStringLiteral("2026-03-01 10:00:00.000"));
        else
            QCOMPARE(prefs_->contains(AppInfo::onlineDateKey()) ? after : QStringLiteral("<none>"), stored);
        QVERIFY(port_->calls.isEmpty()); // never shows anything
    }

    void onlineWithoutChannelCode()
    {
        // The builder refuses; that counts as reported too.
        FakeRegistry noSource;
        noSource.keys["Software\\orlenga"]["guid"] = QStringLiteral("M1");
        // The key exists but holds no source value.
        noSource.keys["Software\\parvex_win"] = {};
        auto api = std::make_shared<AccountApi>(AccountApiEndpoint(server_.url()), noSource);
        // No configuration server is needed for the report.
        AppInfo info({api, nullptr, port_, prefs_.get(), [this] { return now_; }, {}});
        testing::await(info.online());
        QVERIFY(server_.requestsTo("/api/report/online").isEmpty());
        // The refused build stores the date all the same, so no report is tried again that day.
        QCOMPARE(prefs_->value(AppInfo::onlineDateKey()).toString(), QStringLiteral("2026-03-01 10:00:00.000"));
    }

    void onlineDateForm()
    {
        const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
        // Milliseconds are zero-padded to three digits: 6 ms becomes ".006".
        QCOMPARE(OnlineDate::format(t), QStringLiteral("2026-01-02 03:04:05.006"));
        QCOMPARE(OnlineDate::parse(OnlineDate::format(t)), std::optional<QDateTime>(t));
        // Parsing requires two-digit months and exactly three fraction digits; other forms give no
        // value.
        QVERIFY(!OnlineDate::parse("2026-1-2 03:04:05.006"));
        QVERIFY(!OnlineDate::parse("2026-01-02 03:04:05.0061"));
    }

    void checkUpdate_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("details"); // "<none>" for no line
        QTest::addColumn<bool>("canIgnore");

        // An offer shows the panel. The version line is the prefix plus "ver", notes become a
        // details line, and "not forced" allows ignoring.
        QTest::newRow("offer with notes, not forced")
            << QByteArray("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"https://dl.example.org/p.zip\",\"ver\":\"2.0\",\"force_upgrade\":false,\"updateDetails\":\"fixes\"}}")
            << true << "" << QStringList {"panel"} << "发现新版本：2.0"
            << "更新内容：fixes" << true;
        // Empty notes give no details line; a forced update cannot be ignored.
        QTest::newRow("empty notes, forced")
            << QByteArray("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"https://dl.example.org/p.zip\",\"ver\":\"2.0\",\"force_upgrade\":true,\"updateDetails\":\"\"}}")
            << true << "" << QStringList {"panel"} << "发现新版本：2.0"
            << "<none>" << false;
        // Without force_upgrade the panel cannot be ignored. Without ver the version line is the
        // prefix alone. An http download address is accepted.
        QTest::newRow("notes and force missing, version missing")
            << QByteArray("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"http://dl.example.org/p.zip\"}}") << true << ""
            << QStringList {"panel"} << "发现新版本："
            << "<none>" << false;
        // Offered, but with no usable url the toast replaces the panel.
        QTest::newRow("empty data: only the toast")
            << QByteArray(R"({"code":0,"msg":"","data":{}})") << true << "" << QStringList {"toast 下载连接错误"} << ""
            << "" << false;
        // A file: address is treated exactly like a missing one.
        QTest::newRow("a file address counts as missing")
            << QByteArray("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"file:///tmp/evil\"}}") << true << ""
            << QStringList {"toast 下载连接错误"} << ""
            << "" << false;
        // A non-zero code means no offer, and the reason is the data as text, here "null".
        QTest::newRow("code 1 with null data") << QByteArray(R"({"code":1,"msg":"none","data":null})") << false << "null"
                                               << QStringList {} << ""
                                               << "" << false;
        QTest::newRow("code 2 with a text") << QByteArray(R"({"code":2,"msg":"","data":"latest"})") << false << "latest"
                                            << QStringList {} << ""
                                            << "" << false;
        // Type errors in the answer give a reason that names the field.
        QTest::newRow("version as a number: unreadable")
            << QByteArray("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"https://dl.example.org/p.zip\",\"ver\":5}}") << false
            << "the update answer's \"ver\" is not a text" << QStringList {} << ""
            << "" << false;
        QTest::newRow("data not an object") << QByteArray(R"({"code":0,"msg":"","data":[1]})") << false
                                            << "the update answer's \"data\" is not an object" << QStringList {} << ""
                                            << "" << false;
        // The sign-in has expired: the account layer tells the user; the
        // result says so, so that nothing else is shown on top.
        QTest::newRow("code 403") << QByteArray(R"({"code":403,"msg":"","data":null})") << false << "null"
                                  << QStringList {} << ""
                                  << "" << false;
        // A body that is not JSON gives a fixed reason sentence.
        QTest::newRow("not JSON") << QByteArray("oops") << false << "服务器应答无效" << QStringList {} << ""
                                  << "" << false;
    }

    void checkUpdate()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, offered);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        server_.setRoute("/api/config/update", LoopbackHttpFixture::json(answer));
        const auto result = testing::await(info_->checkUpdate());
        QCOMPARE(result.offered, offered);
        QCOMPARE(result.reason, text);
        // Only the 403 body sets sessionExpired.
        QCOMPARE(result.sessionExpired, answer.contains("\"code\":403"));
        QCOMPARE(port_->calls, calls);
        // The exact target: curr_ver, soft_id, source from the registry and os_type, in this
        // order.
        QCOMPARE(server_.requestsTo("/api/config/update").first().rawTarget,
                 QByteArray("/api/config/update?curr_ver=1.0.0.0&soft_id=parvex_win&source=S1&os_type=1"));
        // Rows without a panel end here, because their last three columns are only meaningful when
        // a panel is shown.
        if (port_->panels.isEmpty())
            return;
        QFETCH(QString, version);
        QFETCH(QString, details);
        QFETCH(bool, canIgnore);
        const UpdatePanelContent& p = port_->panels.first();
        QCOMPARE(p.versionLine, version);
        QCOMPARE(p.detailsLine.value_or("<none>"), details);
        QCOMPARE(p.canIgnore, canIgnore);
    }

    // A check that gets no readable answer failed, whatever the kind of
    // fault: the result says so with a sentence for the user, which is
    // never the text of the server's page, and the reason goes to the log.
    // Only an envelope with a code other than 0 means "no update".
    void checkUpdateFailures_data()
    {
        QTest::addColumn<int>("kind"); // 0 a route, 1 a refused connection, 2 no answer in time
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: not a failure
        // A failure text carries the status but never the page.
        QTest::newRow("500 HTML page") << 0 << 500 << QByteArray("<html><body><h1>500 Internal Server Error</h1></body></html>")
                                       << "服务器错误（500）";
        QTest::newRow("503") << 0 << 503 << QByteArray("Service Unavailable") << "服务器错误（503）";
        QTest::newRow("200, not JSON") << 0 << 200 << QByteArray("<html>maintenance</html>") << "服务器应答无效";
        QTest::newRow("200, JSON but no envelope") << 0 << 200 << QByteArray(R"({"status":"ok"})") << "服务器应答无效";
        QTest::newRow("200, data of the wrong type") << 0 << 200 << QByteArray(R"({"code":0,"msg":"","data":[1]})") << "服务器应答无效";
        QTest::newRow("connection refused") << 1 << 0 << QByteArray() << "网络连接失败";
        QTest::newRow("no answer") << 2 << 0 << QByteArray() << "请求超时";
        // An envelope with code 1 is "no update", so failure stays empty.
        QTest::newRow("the server says there is none") << 0 << 200 << QByteArray(R"({"code":1,"msg":"none","data":null})") << "";
    }
    void checkUpdateFailures()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        auto api = api_;
        if (kind == 1)
            api = std::make_shared<AccountApi>(AccountApiEndpoint(QUrl("http://127.0.0.1:1")), registry_);
        if (kind == 2) {
            // A Silent route never answers. The new api's 200 ms timeout ends the wait quickly.
            LoopbackHttpFixture::Route silent;
            silent.fault = LoopbackHttpFixture::Fault::Silent;
            server_.setRoute("/api/config/update", silent);
            api = std::make_shared<AccountApi>(AccountApiEndpoint(server_.url()), registry_);
            api->setTimeoutMs(200);
        }
        if (kind == 0) {
            LoopbackHttpFixture::Route route = LoopbackHttpFixture::json(body, "text/html");
            route.status = status;
            server_.setRoute("/api/config/update", route);
        }
        // No configuration server and no clock; the update check needs neither.
        AppInfo info({api, nullptr, port_, prefs_.get(), {}, {}});
        const auto result = testing::await(info.checkUpdate());
        QVERIFY(!result.offered);
        QCOMPARE(result.failure, failure);
        // failed() must agree with whether failure holds text.
        QCOMPARE(result.failed(), !failure.isEmpty());
        QVERIFY(!result.failure.contains(QLatin1String("html")));
        // Failures only travel in the result; nothing is toasted or shown.
        QVERIFY(port_->calls.isEmpty());
    }

    void checkUpdateWithoutChannelCode()
    {
        FakeRegistry noSource;
        // The source key is empty here, and the machine code key is absent.
        noSource.keys["Software\\parvex_win"] = {};
        auto api = std::make_shared<AccountApi>(AccountApiEndpoint(server_.url()), noSource);
        AppInfo info({api, nullptr, port_, prefs_.get(), {}, {}});
        const auto result = testing::await(info.checkUpdate());
        QVERIFY(!result.offered);
        // The check is refused before any request, with a fixed reason.
        QCOMPARE(result.reason, QStringLiteral("渠道码不能为空"));
        QVERIFY(!result.sessionExpired);
        QVERIFY(server_.requestsTo("/api/config/update").isEmpty());
    }

    void launcher()
    {
        QStringList log;
        QString program;
        QStringList arguments;
        std::optional<QString> startError;
        UpdateLauncher::Services s;
        s.programFolder = "/opt/vantiro";
        s.programPath = "/opt/vantiro/vantiro";
        // Records the program and arguments. A returned text is the start error; an empty optional
        // means the start worked.
        s.start = [&](const QString& p, const QStringList& a) {
            program = p;
            arguments = a;
            log << "start";
            return startError;
        };
        s.endProgram = [&] { log << "end"; };
        s.dismissAllDialogs = [&] { log << "dismiss"; };
        s.toast = [&](const QString& t) { log << "toast " + t; };
        UpdateLauncher launcher(s);

        QVERIFY(launcher.launch(QUrl("https://dl.example.org/p.zip?v=2")));
        // The updater is looked for in the program folder.
        QCOMPARE(program, QStringLiteral("/opt/vantiro/") + UpdateLauncher::updaterName());
        // The updater receives the program's path and then the download address, query included.
        QCOMPARE(arguments, (QStringList {"/opt/vantiro/vantiro", "https://dl.example.org/p.zip?v=2"}));
        // A successful start ends this program right after.
        QCOMPARE(log, (QStringList {"start", "end"}));

        // A failed start keeps the program running.
        log.clear();
        startError = QStringLiteral("未找到更新程序");
        QVERIFY(!launcher.launch(QUrl("https://dl.example.org/p.zip")));
        // A failed start does not end the program: dialogs are dismissed and the start error is
        // toasted.
        QCOMPARE(log, (QStringList {"start", "dismiss", "toast 未找到更新程序"}));

        // Nothing but http or https reaches the updater.
        log.clear();
        QVERIFY(!launcher.launch(QUrl("ftp://dl.example.org/p.zip")));
        QVERIFY(!launcher.launch(QUrl("-x")));
        // Addresses without an http or https scheme never reach start(). Each one dismisses
        // dialogs and toasts the link error.
        QCOMPARE(log, (QStringList {"dismiss", "toast 下载连接错误", "dismiss", "toast 下载连接错误"}));
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAppInfo)
#include "test_app_info.moc"
