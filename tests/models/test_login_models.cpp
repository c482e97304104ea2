// The two ways of signing in against the loopback fixture, on hand-driven
// timers: the QR code's polls and renewal, the SMS countdown, the login.
#include "account_api.h"
#include "fake_registry.h"
#include "fake_secret_store.h"
#include "file_fakes.h"
#include "loopback_http_fixture.h"
#include "phone_login_model.h"
#include "preferences_store.h"
#include "qr_login_model.h"
#include "recording_account_ui.h"
#include "user_instance.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Tests the QR-code and SMS sign-in models against a LoopbackHttpFixture, whose routes init resets
// before each test. It also resets the fake registry values, preferences, secret store, UI
// recorder and hand-driven timers, all shared through one AccountContext. The default routes give
// a QR code with id 42, a token poll that says "not yet", this profile, an accepted SMS and a
// phone login with token T9. Each test overrides one route to steer its case. Timers move only on
// advance while HTTP answers arrive on the event loop, so QTRY_ macros wait for them.
const QByteArray kProfile = R"({"code":0,"msg":"ok","data":{"uid":9,"nickname":"阿花"}})";

} // namespace

class TestLoginModels : public QObject {
    Q_OBJECT
private slots:
    // The server listens once for the whole run. init only clears recorded requests, so the
    // request counts are per test.
    void initTestCase() { QVERIFY(server_.listen()); }

    void init()
    {
        server_.clearRequests();
        // The guid value "M" is sent as device_code at phone login. Removing it makes the QR
        // request fail with a machine-code toast.
        registry_.keys[QStringLiteral("Software\\orlenga")][QStringLiteral("guid")] = QStringLiteral("M");
        registry_.keys[QStringLiteral("Software\\parvex_win")][QStringLiteral("source")] = QStringLiteral("S");
        dir_ = std::make_unique<QTemporaryDir>();
        prefs_ = std::make_unique<PreferencesStore>(dir_->filePath("prefs.json"));
        secrets_ = std::make_unique<FakeSecretStore>();
        ui_ = std::make_shared<RecordingAccountUi>();
        timers_ = std::make_shared<FakeTimers>();
        context_.api = std::make_shared<AccountApi>(AccountApiEndpoint(server_.url()), registry_);
        context_.user = std::make_shared<UserInstance>(*prefs_, *secrets_);
        context_.ui = ui_;
        context_.timers = timers_;
        // The user instance's checks must finish before a model signs in through it.
        QTRY_COMPARE(context_.user->pendingChecks(), 0);
        // ewm_id 42 is later sent as temporary_id in each token poll.
        server_.setRoute("/api/ewm", LoopbackHttpFixture::json("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"http://127.0.0.1/qr.png\",\"ewm_id\":42}}"));
        server_.setRoute("/api/getToken", LoopbackHttpFixture::json(R"({"code":1,"msg":"not yet","data":null})"));
        server_.setRoute("/api/mem_profile", LoopbackHttpFixture::json(kProfile));
        server_.setRoute("/api/sms", LoopbackHttpFixture::json(R"({"code":0,"msg":"sent","data":null})"));
        server_.setRoute("/api/login_phone", LoopbackHttpFixture::json(R"({"code":0,"msg":"登录成功","data":{"token":"T9"}})"));
    }

    // Polls start 5 s after the code appears and repeat every 5 s. After 59 polls, at 60 × 5 s =
    // 300 s, a new code is fetched instead of a 60th poll. The elapsed count then returns to 0,
    // and the new code's first poll comes 5 s later.
    void qrCodeIsPolled59TimesThenRenewed()
    {
        QrLoginModel model(context_);
        model.start();
        QTRY_VERIFY(model.polling());
        QCOMPARE(model.item().ewmId.value_or(0), 42);
        timers_->advance(4999);
        // The short wait gives a wrongly early poll time to reach the server before the count is
        // checked.
        QTest::qWait(20);
        QCOMPARE(server_.requestsTo("/api/getToken").size(), 0);
        timers_->advance(1); // 5 s after the code appeared
        QTRY_COMPARE(server_.requestsTo("/api/getToken").size(), 1);
        for (int i = 2; i <= 59; ++i) {
            timers_->advance(5000);
            QTRY_COMPARE(server_.requestsTo("/api/getToken").size(), i);
        }
        QCOMPARE(server_.requestsTo("/api/getToken").last().query.queryItemValue("temporary_id"), QStringLiteral("42"));
        QCOMPARE(server_.requestsTo("/api/ewm").size(), 1);
        timers_->advance(5000); // 300 s
        QTRY_COMPARE(server_.requestsTo("/api/ewm").size(), 2);
        QTRY_VERIFY(model.polling());
        QCOMPARE(model.elapsedSeconds(), 0);
        QCOMPARE(server_.requestsTo("/api/getToken").size(), 59);
        timers_->advance(5000); // the new code is polled
        QTRY_COMPARE(server_.requestsTo("/api/getToken").size(), 60);
        // "not yet" answers (code 1) raise no toast and sign nobody in.
        QVERIFY(ui_->toasts.isEmpty()); // unscanned polls are silent
        QVERIFY(!context_.user->isLogin());
    }

    // Only a non-empty text token signs in. The profile is then fetched with that token, the token
    // is stored under "_token_key", and the dialog is dismissed once.
    void pollAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("empty token") << QByteArray(R"({"code":0,"msg":"","data":{"token":""}})") << false;
        QTest::newRow("no token") << QByteArray(R"({"code":0,"msg":"","data":{}})") << false;
        QTest::newRow("token not a text") << QByteArray(R"({"code":0,"msg":"","data":{"token":5}})") << false;
        QTest::newRow("token") << QByteArray(R"({"code":0,"msg":"","data":{"token":"QT"}})") << true;
    }

    void pollAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, signsIn);
        server_.setRoute("/api/getToken", LoopbackHttpFixture::json(answer));
        QrLoginModel model(context_);
        model.start();
        QTRY_VERIFY(model.polling());
        timers_->advance(5000);
        QTRY_COMPARE(server_.requestsTo("/api/getToken").size(), 1);
        if (signsIn) {
            QTRY_COMPARE(ui_->dismissed, 1);
            QVERIFY(context_.user->isLogin());
            QCOMPARE(context_.user->userInfo().nickname.value_or(""), QStringLiteral("阿花"));
            QCOMPARE(server_.requestsTo("/api/mem_profile").first().query.queryItemValue("token"), QStringLiteral("QT"));
            QCOMPARE(secrets_->entries.value("_token_key"), QStringLiteral("QT"));
        } else {
            QTest::qWait(100);
            QCOMPARE(server_.requestsTo("/api/mem_profile").size(), 0);
            QCOMPARE(ui_->dismissed, 0);
            QVERIFY(ui_->toasts.isEmpty());
        }
    }

    // A non-zero code toasts the server's msg, a missing machine code gives a local toast, and a
    // body that is not the JSON envelope gives an invalid-answer toast. In each case polling never
    // starts.
    void qrCodeFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("machineCode");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << QByteArray(R"({"code":5,"msg":"稍后再试","data":null})") << true << "稍后再试";
        QTest::newRow("no machine code") << QByteArray() << false << "机器码不能为空";
        QTest::newRow("not the envelope") << QByteArray("oops") << true << "服务器应答无效";
    }

    void qrCodeFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, machineCode);
        QFETCH(QString, toast);
        server_.setRoute("/api/ewm", LoopbackHttpFixture::json(answer));
        if (!machineCode)
            registry_.keys[QStringLiteral("Software\\orlenga")][QStringLiteral("guid")] = std::nullopt;
        QrLoginModel model(context_);
        model.start();
        QTRY_COMPARE(ui_->toasts, QStringList {toast});
        QVERIFY(!model.polling());
    }

    void modelGoneBeforeTheAnswer()
    {
        auto route = LoopbackHttpFixture::json(R"({"code":0,"msg":"","data":{"url":"u","ewm_id":1}})");
        // The 200 ms delay ensures the model is destroyed before the answer comes.
        route.delayMs = 200;
        server_.setRoute("/api/ewm", route);
        {
            QrLoginModel model(context_);
            model.start();
        }
        // The wait outlasts the delay, so the answer does arrive after the model is gone.
        QTest::qWait(400); // the late answer finds no model and touches nothing
        QCOMPARE(server_.requestsTo("/api/ewm").size(), 1);
    }

    // sendCode checks only that the phone has exactly 11 characters, so 11 letters pass. Any other
    // length toasts and sends nothing.
    void phoneLength_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("sent");
        QTest::newRow("10 digits") << "1380000000" << false;
        QTest::newRow("11 digits") << "13800000000" << true;
        QTest::newRow("11 letters") << "abcdefghijk" << true;
        QTest::newRow("12 digits") << "138000000000" << false;
        QTest::newRow("empty") << "" << false;
    }

    void phoneLength()
    {
        QFETCH(QString, phone);
        QFETCH(bool, sent);
        PhoneLoginModel model(context_);
        model.sendCode(phone);
        if (sent) {
            QTRY_COMPARE(server_.requestsTo("/api/sms").size(), 1);
            QCOMPARE(server_.requestsTo("/api/sms").first().query.queryItemValue("phone"), phone);
        } else {
            QCOMPARE(ui_->toasts, QStringList {QStringLiteral("请输入正确手机号")});
            QTest::qWait(50);
            QCOMPARE(server_.requestsTo("/api/sms").size(), 0);
        }
        // The login after a valid number signs in with code 1234. After an invalid one, the login
        // adds a second toast.
        model.login(phone, "1234");
        if (sent)
            QTRY_COMPARE(ui_->dismissed, 1); // signed in with it
        else
            QCOMPARE(ui_->toasts.size(), 2);
    }

    // The label stays on the send text for the first second, then counts down from 59 at 1 s to 0
    // at 60 s. At 61 s the button is ready again. A send during the countdown makes no request.
    void countdown()
    {
        PhoneLoginModel model(context_);
        model.sendCode("13800000000");
        QTRY_VERIFY(model.countingDown());
        QCOMPARE(model.sendLabel(), QStringLiteral("发送验证码")); // the first second
        timers_->advance(999);
        QCOMPARE(model.sendLabel(), QStringLiteral("发送验证码"));
        timers_->advance(1);
        QCOMPARE(model.sendLabel(), QStringLiteral("59 秒"));
        model.sendCode("13800000000");
        QTest::qWait(50);
        QCOMPARE(server_.requestsTo("/api/sms").size(), 1); // nothing sent during the countdown
        // Starting at 1 s, 59 more seconds reach 60 s, where the label reads 0.
        for (int i = 2; i <= 60; ++i)
            timers_->advance(1000);
        QCOMPARE(model.sendLabel(), QStringLiteral("0 秒"));
        timers_->advance(1000); // the 61st second
        QCOMPARE(model.sendLabel(), QStringLiteral("发送验证码"));
        QVERIFY(!model.countingDown());
        model.sendCode("13800000000");
        QTRY_COMPARE(server_.requestsTo("/api/sms").size(), 2);
        QTRY_VERIFY(model.countingDown());
    }

    // A refused SMS (code 7) toasts the server's msg and never starts the countdown, so the user
    // can retry at once.
    void refusedSmsKeepsTheButtonReady()
    {
        server_.setRoute("/api/sms", LoopbackHttpFixture::json(R"({"code":7,"msg":"发送太频繁","data":null})"));
        PhoneLoginModel model(context_);
        model.sendCode("13800000000");
        QTRY_COMPARE(ui_->toasts, QStringList {QStringLiteral("发送太频繁")});
        QVERIFY(!model.countingDown());
    }

    // Every answer's msg is toasted, whether its code is 0 or not. A token that is not a text adds
    // an invalid-answer toast, and a missing token gives only the msg. An empty code is refused
    // locally before any request.
    void login_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << "1234" << QByteArray(R"({"code":0,"msg":"登录成功","data":{"token":"T9"}})")
                                   << QStringList {"登录成功"} << true;
        QTest::newRow("refused") << "1234" << QByteArray(R"({"code":1,"msg":"验证码错误","data":null})")
                                 << QStringList {"验证码错误"} << false;
        QTest::newRow("no token") << "1234" << QByteArray(R"({"code":0,"msg":"ok","data":{}})") << QStringList {"ok"} << false;
        QTest::newRow("token not a text") << "1234" << QByteArray(R"({"code":0,"msg":"ok","data":{"token":1}})")
                                          << QStringList {"ok", "服务器应答无效"} << false;
        QTest::newRow("empty code") << "" << QByteArray() << QStringList {"请输入正确验证码"} << false;
    }

    void login()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, toasts);
        QFETCH(bool, signedIn);
        server_.setRoute("/api/login_phone", LoopbackHttpFixture::json(answer));
        PhoneLoginModel model(context_);
        model.login("13800000000", code);
        if (signedIn) {
            QTRY_COMPARE(ui_->dismissed, 1);
            QVERIFY(context_.user->isLogin());
            QCOMPARE(secrets_->entries.value("_token_key"), QStringLiteral("T9"));
            const auto sent = server_.requestsTo("/api/login_phone").first().query;
            // The SMS code goes out as mac_code and the registry guid as device_code.
            QCOMPARE(sent.queryItemValue("mac_code"), code);
            QCOMPARE(sent.queryItemValue("device_code"), QStringLiteral("M"));
        } else {
            QTest::qWait(100);
            QVERIFY(!context_.user->isLogin());
            QVERIFY(secrets_->entries.isEmpty());
            QCOMPARE(server_.requestsTo("/api/mem_profile").size(), 0);
        }
        // The toasts are compared last, after any sign-in has finished, so all of them are
        // recorded.
        QTRY_COMPARE(ui_->toasts, toasts);
    }

private:
    LoopbackHttpFixture server_;
    FakeRegistry registry_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferencesStore> prefs_;
    std::unique_ptr<FakeSecretStore> secrets_;
    std::shared_ptr<RecordingAccountUi> ui_;
    std::shared_ptr<FakeTimers> timers_;
    // One context is handed to each model, which therefore shares the test's API, user, UI
    // recorder and timers.
    AccountContext context_;
};

QTEST_GUILESS_MAIN(TestLoginModels)
#include "test_login_models.moc"
