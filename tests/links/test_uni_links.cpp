#include <QtTest>

#include "../windows/fakes.h"
#include "instance_bindings.h"
#include "uni_links.h"
#include "windows_runtime.h"

class TestUniLinks : public QObject {
    Q_OBJECT
private slots:
    void onlyTheMainInstanceOpensSessions_data()
    {
        QTest::addColumn<bool>("isMain");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("windows");
        QTest::newRow("main instance") << true << true << 1;
        QTest::newRow("session window") << false << false << 0;
    }

    void onlyTheMainInstanceOpensSessions()
    {
        QFETCH(bool, isMain);
        QFETCH(bool, handled);
        QFETCH(int, windows);
        auto kit = std::make_shared<FakeKit>();
        auto core = std::make_shared<FakeCore>();
        // The root's bindings, with the kit and the core recorded instead.
        bindInstanceServices();
        windowServices().kit = kit;
        windowServices().core = core;
        InstanceContext me;
        me.desktopType = DesktopType::main;
        if (!isMain) {
            me.desktopType = DesktopType::remote;
            me.windowId = 4;
            me.windowType = WindowType::RemoteDesktop;
        }
        setInstanceContext(me);
        QCOMPARE(handleUriLink({std::nullopt, std::nullopt, QString("brisko://connect/123456789")}), handled);
        QTest::qWait(50);
        QCOMPARE(kit->subWindows.size(), windows);
        if (windows)
            QCOMPARE(kit->calls.filter("setTitle").value(0), QString("setTitle 1 123456789 - 远程桌面 - Vantiro"));
    }
};

QTEST_MAIN(TestUniLinks)
#include "test_uni_links.moc"
