#include <QTest>

#include "../windows/fakes.h"
#include "instance_bindings.h"
#include "link_instance_channel.h"
#include "uni_links.h"
#include "windows_runtime.h"

namespace {

// Records the links handed to the core.
class RecordingLinkCore : public LinkCorePort {
public:
    QStringList links;
    QCoro::Task<> sendUrlScheme(QString link) override
    {
        links << link;
        co_return;
    }
};

} // namespace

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
        const InstanceBindings bound = bindInstanceServices();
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
        QCOMPARE(handleUriLink(bound.links, {std::nullopt, std::nullopt, QString("brisko://connect/123456789")}), handled);
        if (windows) {
            QTRY_COMPARE(kit->subWindows.size(), windows);
            QTRY_COMPARE(kit->calls.filter("setTitle").value(0), QString("setTitle 1 123456789 - 远程桌面 - Vantiro"));
        } else {
            QTest::qWait(50); // nothing may follow
            QCOMPARE(kit->subWindows.size(), 0);
        }
    }

    // The connection manager hands each program link a later start passes
    // it to the core, which passes it on to the instances; it opens no
    // window itself, and what is no program link goes nowhere.
    void connectionManagerPassesLinksToTheCore()
    {
        auto kit = std::make_shared<FakeKit>();
        bindInstanceServices();
        windowServices().kit = kit;
        InstanceContext me;
        me.desktopType = DesktopType::cm;
        setInstanceContext(me);
        auto core = std::make_shared<RecordingLinkCore>();
        UniLinksSubscription links = listenUniLinks(core);
        emit linkInstanceChannel().linkReceived({QStringLiteral("brisko://connect/123456789")});
        emit linkInstanceChannel().linkReceived({QStringLiteral("--connect"), QStringLiteral("123456789")});
        QTRY_COMPARE(core->links, QStringList {QStringLiteral("brisko://connect/123456789")});
        QTest::qWait(50); // nothing more may come
        QCOMPARE(core->links.size(), 1);
        QCOMPARE(kit->subWindows.size(), 0);
    }
};

QTEST_MAIN(TestUniLinks)
#include "test_uni_links.moc"
