// The "Connecting..." dialog of the pages that show a session, over fake
// session ports whose core answers "touch-mode" when the test says so: the
// dialog is up while the session connects and gone once the peer's
// information is in, whenever the page's first look at the session comes.
#include "../windows/fakes.h"
#include "connection_tab_page.h"
#include "core_bindings.h"
#include "custom_alert_dialog.h"
#include "fake_remote_core.h"
#include "fake_timers.h"
#include "ffi.h"
#include "file_manager_page.h"
#include "file_manager_tab_page.h"
#include "recording_session_core.h"
#include "remote_page.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <qcoro/qcorosignal.h>

namespace {

// Opens when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// A session core that holds its answer to "touch-mode" back until the gate
// opens, as a busy core does while the peer's information is handled.
class LateTouchModeCore : public RecordingSessionCore {
public:
    Gate gate;
    bool late = false;
    int waiting = 0;

    QCoro::Task<std::optional<QString>> sessionGetOption(QUuid id, const QString& key) override
    {
        if (!late || key != QLatin1String("touch-mode"))
            return RecordingSessionCore::sessionGetOption(id, key);
        return answerLate(id, key);
    }

private:
    QCoro::Task<std::optional<QString>> answerLate(QUuid id, QString key)
    {
        ++waiting;
        co_await qCoro(&gate, &Gate::opened);
        --waiting;
        co_return co_await RecordingSessionCore::sessionGetOption(id, key);
    }
};

// Every page's session over fakes, the last core kept for the test.
class FakeBindings : public CoreBindings {
public:
    std::shared_ptr<LateTouchModeCore> core;
    bool late = false;

    SessionPorts sessionPorts() override
    {
        FakeSessionPorts fakes;
        core = std::make_shared<LateTouchModeCore>();
        core->late = late;
        fakes.core = core;
        return fakes.ports();
    }
    std::shared_ptr<PortForwardCorePort> portForwardCore() override { return nullptr; }
    std::shared_ptr<InstallCorePort> installCore() override { return nullptr; }
    std::shared_ptr<ServerCorePort> serverCore() override { return nullptr; }
};

EventMap peerInfo()
{
    const QJsonArray displays {QJsonObject {{"x", 0}, {"y", 0}, {"width", 64}, {"height", 48}, {"cursor_embedded", 0}}};
    return {{"name", "peer_info"}, {"version", "1.2.0"}, {"username", "sim"}, {"hostname", "box"}, {"platform", "Linux"}, {"sas_enabled", "false"}, {"current_display", "0"}, {"displays", QString::fromUtf8(QJsonDocument(displays).toJson(QJsonDocument::Compact))}, {"features", "{}"}};
}

// The texts of the dialogs shown over the window, as the user sees them.
QStringList shownDialogs(QWidget* window)
{
    QStringList out;
    for (CustomAlertDialog* d : window->findChildren<CustomAlertDialog*>()) {
        if (!d->isVisible())
            continue;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                out << l->text();
    }
    return out;
}

const QStringList connecting {QStringLiteral("Connecting...")};

enum class Kind { fileTransfer,
                  remote };

// When the peer's information comes, measured against the page's first
// look at its session.
enum class Arrival {
    // In before the look, its handling waiting on the core across it.
    waitsAcrossTheLook,
    // After the look.
    afterTheLook,
    // Wholly handled before the look.
    beforeTheLook,
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Arrival)

class TestConnectingPages : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeBindings> bindings_;

    // A window of the kind with one tab for peer "123456789".
    std::unique_ptr<QWidget> openWindow(Kind kind)
    {
        if (kind == Kind::fileTransfer)
            return std::make_unique<FileManagerTabPage>(QVariantMap {{"id", "123456789"}, {"windowId", 5}});
        return std::make_unique<ConnectionTabPage>(QVariantMap {{"id", "123456789"}, {"windowId", 5}}, std::make_shared<FakeRemoteCore>());
    }

    static std::shared_ptr<FFI> sessionOf(Kind kind, QWidget* window)
    {
        if (kind == Kind::fileTransfer) {
            auto* page = window->findChild<FileManagerPage*>();
            return page ? page->ffi() : nullptr;
        }
        RemotePage* page = static_cast<ConnectionTabPage*>(window)->page("123456789");
        return page ? page->ffi() : nullptr;
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private slots:
    void init()
    {
        windowServices().kit = std::make_shared<FakeKit>();
        windowServices().core = std::make_shared<FakeCore>();
        windowServices().timers = std::make_shared<FakeTimers>();
        bindings_ = std::make_shared<FakeBindings>();
        windowServices().bindings = bindings_;
    }

    void cleanup()
    {
        settle();
        windowServices().bindings.reset();
        bindings_.reset();
    }

    void dialogFollowsThePhase_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Arrival>("arrival");
        // Whether "Connecting..." is up between the look and the end of the
        // peer information's handling.
        QTest::addColumn<bool>("shownMeanwhile");
        const std::pair<const char*, Kind> kinds[] = {{"file transfer", Kind::fileTransfer}, {"remote", Kind::remote}};
        for (const auto& [name, kind] : kinds) {
            QTest::addRow("%s: peer info waits on the core across the look", name) << kind << Arrival::waitsAcrossTheLook << true;
            QTest::addRow("%s: peer info after the look", name) << kind << Arrival::afterTheLook << true;
            QTest::addRow("%s: peer info before the look", name) << kind << Arrival::beforeTheLook << false;
        }
    }

    void dialogFollowsThePhase()
    {
        QFETCH(Kind, kind);
        QFETCH(Arrival, arrival);
        QFETCH(bool, shownMeanwhile);
        bindings_->late = arrival != Arrival::beforeTheLook;
        std::unique_ptr<QWidget> window = openWindow(kind);
        window->resize(800, 500);
        window->show();
        const std::shared_ptr<FFI> ffi = sessionOf(kind, window.get());
        QVERIFY(ffi);
        const std::shared_ptr<LateTouchModeCore> core = bindings_->core;
        QVERIFY(core);
        const auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, QStringLiteral("123456789"));

        // The page has not looked yet: its first frame is still to come.
        if (arrival != Arrival::afterTheLook) {
            testing::await(dispatch(peerInfo()));
            QCOMPARE(core->waiting, arrival == Arrival::waitsAcrossTheLook ? 1 : 0);
        }
        settle();
        QCOMPARE(shownDialogs(window.get()), shownMeanwhile ? connecting : QStringList());
        QCOMPARE(ffi->ffiModel->phase() == SessionPhase::Connecting, arrival != Arrival::beforeTheLook);

        if (arrival == Arrival::afterTheLook)
            testing::await(dispatch(peerInfo()));
        QCOMPARE(core->waiting, arrival == Arrival::beforeTheLook ? 0 : 1);
        core->gate.open();
        QTRY_COMPARE(core->waiting, 0);
        QTRY_VERIFY(ffi->ffiModel->pi.received());
        QVERIFY(ffi->ffiModel->phase() != SessionPhase::Connecting);
        QTRY_COMPARE(shownDialogs(window.get()), QStringList());
        if (kind == Kind::remote)
            QVERIFY(!static_cast<ConnectionTabPage*>(window.get())->page("123456789")->blockedOverToolbar());
    }
};

QTEST_MAIN(TestConnectingPages)
#include "test_connecting_pages.moc"
