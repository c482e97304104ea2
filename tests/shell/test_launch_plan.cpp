// Which role the launch arguments give an instance, and what of them may
// be printed.
#include "launch_plan.h"

#include <QTest>

// This lets the Role enum serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(LaunchPlan::Role)

class TestLaunchPlan : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the role, appType, title, windowId and hide flag that planLaunch must
    // produce. "--cm" gives ConnectionManager with an empty title, even next to "--install".
    // "--install" gives Install. Otherwise, plain arguments or a link give Main.
    void roles_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<LaunchPlan::Role>("role");
        QTest::addColumn<QString>("appType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("windowId");
        QTest::addColumn<bool>("hide");
        using R = LaunchPlan::Role;
        QTest::newRow("no arguments") << QStringList {} << R::Main << "main"
                                      << "Vantiro" << -1 << false;
        QTest::newRow("a link") << QStringList {"brisko://connect/123"} << R::Main << "main"
                                << "Vantiro" << -1 << false;
        QTest::newRow("cm") << QStringList {"--cm"} << R::ConnectionManager << "cm"
                            << "" << -1 << false;
        QTest::newRow("cm hidden") << QStringList {"--cm", "--hide"} << R::ConnectionManager << "cm"
                                   << "" << -1 << true;
        QTest::newRow("install anywhere") << QStringList {"--connect", "123", "--install"} << R::Install << "main"
                                          << ""
                                          << -1 << false;
        QTest::newRow("cm wins over install") << QStringList {"--cm", "--install"} << R::ConnectionManager << "cm"
                                              << ""
                                              << -1 << false;
        // For "multi_window", the second argument is the window id and the third is a JSON object.
        // Its integer "type" picks the kind: 1 remote, 2 file transfer, 3 port forward, each with
        // its own appType and title.
        QTest::newRow("remote desktop") << QStringList {"multi_window", "2", "{\"type\":1,\"id\":\"9\"}"}
                                        << R::SessionWindow << "remote"
                                        << "远程桌面 - Vantiro" << 2 << false;
        QTest::newRow("file transfer") << QStringList {"multi_window", "5", "{\"type\":2}"} << R::SessionWindow
                                       << "file transfer"
                                       << "文件转换 - Vantiro" << 5 << false;
        QTest::newRow("port forward") << QStringList {"multi_window", "6", "{\"type\":3}"} << R::SessionWindow
                                      << "port forward"
                                      << "端口转发 - Vantiro" << 6 << false;
        // An empty third argument, or an object whose type is 0, 7 or the text "1", gives NoView
        // with the id kept and the main title. JSON that fails to parse, or is a list, gives
        // NoView with an empty title.
        QTest::newRow("empty json") << QStringList {"multi_window", "4", ""} << R::NoView << ""
                                    << "Vantiro" << 4 << false;
        QTest::newRow("type 0") << QStringList {"multi_window", "4", "{\"type\":0}"} << R::NoView << ""
                                << "Vantiro" << 4
                                << false;
        QTest::newRow("type 7") << QStringList {"multi_window", "4", "{\"type\":7}"} << R::NoView << ""
                                << "Vantiro" << 4
                                << false;
        QTest::newRow("type as text") << QStringList {"multi_window", "4", "{\"type\":\"1\"}"} << R::NoView << ""
                                      << "Vantiro" << 4 << false;
        QTest::newRow("bad json") << QStringList {"multi_window", "4", "{type:1"} << R::NoView << ""
                                  << "" << 4 << false;
        QTest::newRow("json list") << QStringList {"multi_window", "4", "[1]"} << R::NoView << ""
                                   << "" << 4 << false;
        // A window id that is not a positive integer ("x1", "0") or is missing gives -1 and an
        // empty title, whatever the JSON says.
        QTest::newRow("bad window id") << QStringList {"multi_window", "x1", "{\"type\":1}"} << R::NoView << ""
                                       << ""
                                       << -1 << false;
        QTest::newRow("window id 0") << QStringList {"multi_window", "0", "{\"type\":1}"} << R::NoView << ""
                                     << "" << -1
                                     << false;
        QTest::newRow("no window id") << QStringList {"multi_window"} << R::NoView << ""
                                      << "" << -1 << false;
    }

    void roles()
    {
        QFETCH(QStringList, args);
        QFETCH(LaunchPlan::Role, role);
        QFETCH(QString, appType);
        QFETCH(QString, title);
        QFETCH(int, windowId);
        QFETCH(bool, hide);
        const LaunchPlan plan = planLaunch(args);
        QCOMPARE(plan.role, role);
        QCOMPARE(plan.appType, appType);
        QCOMPARE(plan.title, title);
        QCOMPARE(plan.windowId, windowId);
        QCOMPARE(plan.hide, hide);
        // For a session window, the id is also copied into sessionArguments under "windowId".
        if (role == LaunchPlan::Role::SessionWindow)
            QCOMPARE(plan.sessionArguments.value("windowId").toInt(), windowId);
        // desktopType is set exactly for SessionWindow, ConnectionManager and Main; Install and
        // NoView carry none.
        QCOMPARE(plan.desktopType.has_value(),
                 role == LaunchPlan::Role::SessionWindow || role == LaunchPlan::Role::ConnectionManager
                     || role == LaunchPlan::Role::Main);

        // What the instance knows of itself afterwards: the role, a session
        // window's kind and id (no other role has a window id) and the
        // arguments as given.
        const InstanceContext context = instanceContextFor(plan, args);
        QCOMPARE(context.desktopType, plan.desktopType);
        QCOMPARE(context.launchArgs, args);
        const bool session = role == LaunchPlan::Role::SessionWindow;
        // Only a session window reports a window id; a NoView row that parsed id 4 still gives -1
        // here.
        QCOMPARE(context.kitWindowId(), session ? windowId : -1);
        QCOMPARE(context.windowType.has_value(), session);
        QCOMPARE(context.isMain(), role == LaunchPlan::Role::Main);
    }

    // A second start of the main role hands its link over, or else asks the
    // running main instance to bring its window forward (an empty list).
    void secondStartHandsOver_data()
    {
        // The scheme matches in any letter case, even with nothing after "://". The "--connect"
        // row is handed over whole, while an unknown flag or another scheme hands over nothing.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("handOver");
        QTest::newRow("none") << QStringList {} << QStringList {};
        QTest::newRow("link") << QStringList {"brisko://connect/123"} << QStringList {"brisko://connect/123"};
        QTest::newRow("upper case") << QStringList {"BRISKO://connect/123"} << QStringList {"BRISKO://connect/123"};
        QTest::newRow("mixed case") << QStringList {"Brisko://play/9"} << QStringList {"Brisko://play/9"};
        QTest::newRow("bare scheme") << QStringList {"BRISKO://"} << QStringList {"BRISKO://"};
        QTest::newRow("arguments") << QStringList {"--connect", "7", "--relay"} << QStringList {"--connect", "7", "--relay"};
        QTest::newRow("no link") << QStringList {"--something"} << QStringList {};
        QTest::newRow("other scheme") << QStringList {"https://connect/1"} << QStringList {};
    }

    void secondStartHandsOver()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, handOver);
        const LaunchPlan plan = planLaunch(args);
        QCOMPARE(plan.role, LaunchPlan::Role::Main);
        QCOMPARE(plan.handOver, handOver);
    }

    void sessionArgumentsKeepTheirFields()
    {
        // The JSON's other fields keep their JSON types in sessionArguments: "id" as text,
        // "forceRelay" as a bool. Type 1 maps to DesktopType::remote.
        const LaunchPlan plan = planLaunch({"multi_window", "2", "{\"type\":1,\"id\":\"123\",\"forceRelay\":true}"});
        QCOMPARE(plan.sessionArguments.value("id").toString(), QStringLiteral("123"));
        QCOMPARE(plan.sessionArguments.value("forceRelay").toBool(), true);
        QCOMPARE(plan.desktopType, std::optional<DesktopType>(DesktopType::remote));
        // desktopTypeText gives the enum's qualified name as text, with a dot between type and
        // value.
        QCOMPARE(desktopTypeText(DesktopType::fileTransfer), QStringLiteral("DesktopType.fileTransfer"));
    }

    void passwordsAreNotPrinted_data()
    {
        // Each row hides the same secret in a different form: a flag value, a link query with the
        // key in lower or upper case, and a session JSON field.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("secret");
        QTest::newRow("argument") << QStringList {"--connect", "123", "--password", "hunter2"} << "hunter2";
        QTest::newRow("link query") << QStringList {"brisko://connect/123?password=hunter2&relay"} << "hunter2";
        QTest::newRow("link query upper") << QStringList {"brisko://connect/123?relay&PASSWORD=hunter2"} << "hunter2";
        QTest::newRow("session json") << QStringList {"multi_window", "3", "{\"type\":1,\"password\":\"hunter2\"}"}
                                      << "hunter2";
    }

    void passwordsAreNotPrinted()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, secret);
        const QString shown = printableLaunchArgs(args);
        QVERIFY2(!shown.contains(secret), qPrintable(shown));
        // The output must not be empty, so printing nothing at all cannot pass.
        QVERIFY(!shown.isEmpty());
    }

    void otherArgumentsArePrintedAsGiven()
    {
        // Arguments without a secret print as a bracketed, comma-separated list. In a redacted
        // line, the non-secret id "123" still shows.
        QCOMPARE(printableLaunchArgs({"--cm", "--hide"}), QStringLiteral("[--cm, --hide]"));
        QVERIFY(printableLaunchArgs({"--connect", "123", "--password", "x"}).contains("123"));
    }
};

QTEST_GUILESS_MAIN(TestLaunchPlan)
#include "test_launch_plan.moc"
