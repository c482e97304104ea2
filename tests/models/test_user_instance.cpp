// The maker-account sign-in: where the token and the profile are kept and
// what a restart sees.
#include "await_task.h"
#include "fake_secret_store.h"
#include "preferences_store.h"
#include "user_instance.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Only four of the profile's keys are given here; cacheUserAndRestart shows that the stored form
// carries eleven keys, with the missing ones written as null. The uid is an integer, which later
// checks compare against 7.
const QByteArray kProfile = R"({"uid":7,"nickname":"小明","avatar":"http://127.0.0.1/a.png","has_password":true})";

// Parses kProfile into the JSON object that cacheUser takes as a profile.
QJsonValue profile()
{
    return QJsonDocument::fromJson(kProfile).object();
}

} // namespace

class TestUserInstance : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test function. Each test therefore gets its own temporary
    // directory and preferences file, and an empty FakeSecretStore, so no token, profile or
    // recorded call carries over from an earlier test.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        prefs_ = std::make_unique<PreferencesStore>(dir_->filePath("prefs.json"));
        secrets_ = FakeSecretStore();
    }

    // Sign-in requires both halves: the token in the secret store and the profile in the
    // preferences. Either one alone starts signed out.
    void startStates_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nothing stored") << false << false << false;
        QTest::newRow("token only") << true << false << false;
        QTest::newRow("profile only") << false << true << false;
        QTest::newRow("both") << true << true << true;
    }

    void startStates()
    {
        QFETCH(bool, token);
        QFETCH(bool, profile);
        QFETCH(bool, signedIn);
        // The instance reads these two names at start: "_token_key" in the secret store and
        // "_user_info" in the preferences.
        if (token)
            secrets_.entries.insert("_token_key", "T1");
        if (profile)
            prefs_->setValue("_user_info", QString::fromUtf8(kProfile));
        auto user = start();
        QCOMPARE(user->isLogin(), signedIn);
        if (signedIn)
            QCOMPARE(user->userInfo().nickname.value_or(""), QStringLiteral("小明"));
    }

    // A stored profile whose uid is a string cannot be read. The plain flag stays false, while the
    // awaited check raises the failure as std::runtime_error.
    void brokenStoredProfileKeepsTheFlag()
    {
        secrets_.entries.insert("_token_key", "T1");
        prefs_->setValue("_user_info", QStringLiteral(R"({"uid":"seven"})"));
        auto user = start();
        QCOMPARE(user->isLogin(), false);
        QVERIFY_EXCEPTION_THROWN(testing::await(user->_isLogin()), std::runtime_error);
    }

    void cacheUserAndRestart()
    {
        {
            // The inner scope destroys this instance before the checks below, so they see only
            // what was written to the stores.
            auto user = start();
            testing::await(user->cacheUser("T2", profile()));
            QVERIFY(user->isLogin());
        }
        QCOMPARE(secrets_.entries.value("_token_key"), QStringLiteral("T2"));
        // The token never reaches the preferences file.
        QFile file(prefs_->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(!stored.contains("T2"));
        QVERIFY(!stored.contains("_token_key"));
        // The profile is kept with its eleven keys in order.
        QCOMPARE(prefs_->value("_user_info").toString(),
                 QStringLiteral(R"({"uid":7,"unionid":null,"nickname":"小明","avatar":"http://127.0.0.1/a.png","username":null,)"
                                R"("bind_phone":null,"bind_email":null,"has_password":true,"reg_type":null,"signature":null,"register_date":null})"));
        // A second instance over the same stores plays the part of a restart.
        auto again = start();
        QVERIFY(again->isLogin());
        QCOMPARE(again->userInfo().uid.value_or(0), 7);
    }

    void logoutKeepsTheProfile()
    {
        secrets_.entries.insert("_token_key", "T1");
        prefs_->setValue("_user_info", QString::fromUtf8(kProfile));
        auto user = start();
        QVERIFY(user->isLogin());
        user->logout();
        // logout finishes its work asynchronously. QTRY_COMPARE spins the event loop until no
        // check is pending.
        QTRY_COMPARE(user->pendingChecks(), 0);
        QCOMPARE(user->isLogin(), false);
        QVERIFY(!secrets_.entries.contains("_token_key"));
        QVERIFY(prefs_->contains("_user_info"));
        // The last profile stays, but readers look at the flag.
        QCOMPARE(user->userInfo().nickname.value_or(""), QStringLiteral("小明"));
        // The removal comes before the check that reads the token.
        const int removed = secrets_.calls.lastIndexOf("remove _token_key");
        // calls is an ordered log of the store operations. The last read of the token must come
        // after the last removal, so that the check finds no token.
        QVERIFY(removed >= 0 && secrets_.calls.lastIndexOf("read _token_key") > removed);
        // A fresh instance also starts signed out: the profile was kept but the token is gone.
        QCOMPARE(start()->isLogin(), false);
    }

    void noKeychainKeepsTheTokenInMemoryOnly()
    {
        // With refuse set, the fake store declines to keep anything. The instance must then hold
        // the token itself for its own lifetime.
        secrets_.refuse = true;
        auto user = start();
        testing::await(user->cacheUser("T3", profile()));
        QVERIFY(user->isLogin());
        QVERIFY(user->tokenInMemoryOnly());
        QCOMPARE(testing::await(user->getToken()).value_or(""), QStringLiteral("T3"));
        QVERIFY(secrets_.entries.isEmpty());
        QFile file(prefs_->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("T3"));
        // A new instance finds no token: the sign-in ended with the instance.
        QCOMPARE(start()->isLogin(), false);
        // Logout on a memory-only sign-in also ends with the flag false.
        user->logout();
        QTRY_COMPARE(user->pendingChecks(), 0);
        QCOMPARE(user->isLogin(), false);
    }

    // A nickname given as a number makes cacheUser throw. By then the token has already been
    // written to the secret store, but the profile is not stored and the flag stays false.
    void cacheUserWithABadProfile()
    {
        auto user = start();
        QVERIFY_EXCEPTION_THROWN(testing::await(user->cacheUser("T4", QJsonDocument::fromJson(R"({"nickname":5})").object())),
                                 std::runtime_error);
        QCOMPARE(user->isLogin(), false);
        QCOMPARE(secrets_.entries.value("_token_key"), QStringLiteral("T4"));
        QVERIFY(!prefs_->contains("_user_info"));
    }

private:
    // UserInstance keeps references to *prefs_ and secrets_, so both must outlive it. Its start
    // checks run on the event loop, and qWaitFor spins that loop, by default for up to five
    // seconds. If the checks never end, QTest::qFail marks the test failed at this file and line.
    std::unique_ptr<UserInstance> start()
    {
        auto user = std::make_unique<UserInstance>(*prefs_, secrets_);
        if (!QTest::qWaitFor([&] { return user->pendingChecks() == 0; }))
            QTest::qFail("the sign-in checks at start did not end", __FILE__, __LINE__);
        return user;
    }

    // Held through a pointer so that init can replace it for each test. QTemporaryDir deletes its
    // directory when it is destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferencesStore> prefs_;
    // Held by value and passed by reference into every instance, so a restart sees the same
    // entries and call log.
    FakeSecretStore secrets_;
};

// Builds a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestUserInstance)
#include "test_user_instance.moc"
