// The remote toolbar's widgets as a user meets them: every button is made
// with the toolbar and outlives every change of its session (quality
// reports, recording, displays, privacy, the view style, hiding the bar),
// so that a pointer held to a button stays good and a press held across a
// change still clicks. With VANTIRO_SHOT_DIR set, each state is also saved
// as a picture there.
#include "fake_remote_core.h"
#include "fake_timers.h"
#include "recording_clock.h"
#include "remote_toolbar.h"
#include "remote_toolbar_model.h"
#include "state_button.h"
#include "toolbar_state.h"
#include "widget_births.h"

#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// What the toolbar reads of its session.
struct Session {
    // The port below reads these fields on each call, so a test changes one and calls
    // toolbar->refresh() to make the bar read it again.
    bool recording = false;
    QMap<QString, bool> permissions;
    std::optional<QString> codec;
    int displays = 1;
    int current = 0;
    bool privacy = false;
    // stops and transfers count clientClose and openFileTransfer calls, so a click on a held
    // button can be checked by number.
    int stops = 0;
    int transfers = 0;
    // What the toolbar asked of the session besides reading it.
    QStringList asked;
};

// The toolbar's port over the session above.
class FakeToolbarSession : public ToolbarSessionPort {
public:
    // The port holds a reference, so Session must outlive it. init() reassigns the member in
    // place, so its address, and with it the port's reference, stays the same across tests.
    explicit FakeToolbarSession(Session& session) :
        s_(session) { }
    QUuid sessionId() const override { return {}; }
    bool recording() const override { return s_.recording; }
    // The flag flips here, so the toolbar reads the new state back through recording() on its next
    // refresh.
    void toggleRecording() override
    {
        s_.recording = !s_.recording;
        s_.asked << "toggleRecording";
    }
    std::optional<QString> codecFormat() const override { return s_.codec; }
    QMap<QString, bool> permissions() const override { return s_.permissions; }
    int displayCount() const override { return s_.displays; }
    bool privacyMode() const override { return s_.privacy; }
    int currentDisplay() const override { return s_.current; }
    void refreshMousePos() override { s_.asked << "refreshMousePos"; }
    void openFileTransfer() override
    {
        ++s_.transfers;
        s_.asked << "openFileTransfer";
    }
    // The entry records whether a point came with the call, so a test can tell the chat was opened
    // at the button.
    void toggleChat(std::optional<QPoint> at) override { s_.asked << (at ? "toggleChat at the button" : "toggleChat"); }
    void afterQualityToggle() override { s_.asked << "afterQualityToggle"; }
    void updateViewStyle() override { s_.asked << "updateViewStyle"; }
    void clientClose() override
    {
        ++s_.stops;
        s_.asked << "clientClose";
    }
    // The folder becomes part of the entry, so the expected list at 516 fixes the exact folder
    // handed over.
    void recordFinished(const QString& folder) override { s_.asked << "recordFinished " + folder; }

private:
    Session& s_;
};

// The order matters because held[i] in buttonsOutliveEveryChange pairs with kButtons[i], and
// indexOf picks the transfer and stop buttons by position.
const QStringList kButtons {"recordButton", "transferButton", "chatButton", "qualityButton", "viewStyleButton", "stopButton"};

} // namespace

class TestRemoteToolbarView : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeRemoteCore> core;
    std::shared_ptr<FakeTimers> timers;
    std::shared_ptr<ToolbarState> state;
    Session session;
    QWidget* host = nullptr;
    RemoteToolbar* toolbar = nullptr;

    // findChild searches all descendants by objectName and gives nullptr when none matches.
    StateButton* button(const QString& name) const { return toolbar->findChild<StateButton*>(name); }

    // The bar's labels that can be seen.
    QStringList texts() const
    {
        QStringList out;
        // isVisibleTo(toolbar) ignores whether host itself is shown, and empty labels are skipped
        // so they never match an expected text.
        for (QLabel* l : toolbar->bar()->findChildren<QLabel*>())
            if (l->isVisibleTo(toolbar) && !l->text().isEmpty())
                out << l->text();
        return out;
    }

    void settle()
    {
        // Three rounds let events posted by the handlers of earlier events run as well.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void qualityReport(const QString& codec)
    {
        // A quality report is simulated as a new codec followed by a refresh that reads the port
        // again.
        session.codec = codec;
        toolbar->refresh();
    }

private slots:
    void init()
    {
        session = Session();
        core = std::make_shared<FakeRemoteCore>();
        timers = std::make_shared<FakeTimers>();
        state = std::make_shared<ToolbarState>(core);
        // host is the toolbar's parent, so deleting host in cleanup deletes the toolbar too. That
        // is why toolbar is only nulled there.
        host = new QWidget;
        host->resize(900, 200);
        toolbar = new RemoteToolbar(std::make_shared<FakeToolbarSession>(session), state, std::make_shared<RemoteToolbarModel>(state, timers), std::make_shared<RecordingClock>(timers),
                                    core, host);
        host->show();
        // Geometry and mouse clicks need the window on screen, so each test waits for exposure
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(host));
        settle();
    }

    void cleanup()
    {
        delete host;
        host = nullptr;
        toolbar = nullptr;
    }

    void buttonsOutliveEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shows");
        // Each row names a change and a label that must be visible after it.
        QTest::newRow("quality reports") << "quality"
                                         << "桌面质量";
        QTest::newRow("an AV1 report hides the record button") << "av1"
                                                               << "停止";
        QTest::newRow("a recording starts") << "record"
                                            << "录制中";
        QTest::newRow("a second display") << "displays"
                                          << "1/2";
        QTest::newRow("the second display is shown") << "switch"
                                                     << "2/2";
        QTest::newRow("privacy mode") << "privacy"
                                      << "传输";
        QTest::newRow("the view style") << "style"
                                        << "原始尺寸";
        QTest::newRow("the bar hidden and shown again") << "collapse"
                                                        << "聊天";
    }
    void buttonsOutliveEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(QString, shows);
        // Only the "switch" row starts with two displays, so setting current to 1 shows "2/2". The
        // "displays" row goes from one display to two and shows "1/2".
        session.displays = change == "switch" ? 2 : 1;
        toolbar->refresh();
        settle();
        // A QPointer becomes null if its button is deleted. The checks at 479 therefore catch both
        // deletion and replacement by a new object of the same name.
        QList<QPointer<StateButton>> held;
        for (const QString& name : kButtons) {
            held << QPointer<StateButton>(button(name));
            QVERIFY2(held.last(), qPrintable(name));
        }
        QPointer<QWidget> bar = toolbar->bar();

        // The counter is made just before the change, so only widgets made during the change
        // count. The check at 476 expects none.
        testing::WidgetBirths births;
        if (change == "quality") {
            for (const char* codec : {"VP9", "H264", "VP9"})
                qualityReport(QString::fromLatin1(codec));
        } else if (change == "av1") {
            qualityReport("AV1");
            // AV1 hides the record button, but its parent stays visible, so its place in the bar
            // is kept.
            QVERIFY(!button("recordButton")->isVisibleTo(toolbar));
            QVERIFY(button("recordButton")->parentWidget()->isVisibleTo(toolbar)); // its place stays
        } else if (change == "record") {
            QTest::mouseClick(button("recordButton"), Qt::LeftButton);
        } else if (change == "displays") {
            session.displays = 2;
            toolbar->refresh();
        } else if (change == "switch") {
            session.current = 1;
            toolbar->refresh();
        } else if (change == "privacy") {
            session.privacy = true;
            toolbar->refresh();
        } else if (change == "style") {
            // Two taps follow nextViewStyle: "" goes to "adaptive", then "adaptive" goes to
            // "original". settle() lets the first take effect before the second.
            QTest::mouseClick(button("viewStyleButton"), Qt::LeftButton); // "" goes to "adaptive"
            settle();
            QTest::mouseClick(button("viewStyleButton"), Qt::LeftButton);
        } else if (change == "collapse") {
            state->switchShow();
            // The bar is checked hidden in between, so the change really hid it before showing it
            // again.
            QVERIFY(!bar->isVisibleTo(toolbar));
            state->switchShow();
        }
        settle();
        // A picture is saved only when the variable is set and non-empty.
        if (const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR"); !shots.isEmpty())
            host->grab().save(shots + "/toolbar_" + change + ".png");
        QCOMPARE(births.count, 0);
        QVERIFY(texts().contains(shows));
        QVERIFY(bar && bar == toolbar->bar());
        for (int i = 0; i < kButtons.size(); ++i)
            QVERIFY2(held[i] && held[i] == button(kButtons[i]), qPrintable(kButtons[i]));
        // The buttons held from before still act.
        QTest::mouseClick(held[kButtons.indexOf("transferButton")], Qt::LeftButton);
        QTest::mouseClick(held[kButtons.indexOf("stopButton")], Qt::LeftButton);
        QCOMPARE(session.transfers, 1);
        QCOMPARE(session.stops, 1);
    }

    // A press held while reports come in clicks when it is released.
    void aPressHeldAcrossReportsClicks()
    {
        // The press lands on the stop button before the reports and the refresh, and the release
        // after them. One stop means the release was taken as a click on the same unreplaced
        // widget.
        StateButton* stop = button("stopButton");
        QTest::mousePress(stop, Qt::LeftButton);
        for (const char* codec : {"VP9", "AV1", "H264"}) {
            qualityReport(QString::fromLatin1(codec));
            settle();
        }
        session.recording = true;
        toolbar->refresh();
        settle();
        QTest::mouseRelease(stop, Qt::LeftButton);
        QCOMPARE(session.stops, 1);
    }

    // Each button asks its session once, after the core where it goes
    // through the core first.
    void eachButtonAsksItsSession_data()
    {
        // Each row clicks these buttons in order and expects exactly these entries. The two record
        // clicks toggle twice, and recordFinished with the folder comes only after the second.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("transfer") << QStringList {"transferButton"} << QStringList {"openFileTransfer"};
        QTest::newRow("chat") << QStringList {"chatButton"} << QStringList {"toggleChat at the button"};
        QTest::newRow("quality") << QStringList {"qualityButton"} << QStringList {"afterQualityToggle"};
        QTest::newRow("view style") << QStringList {"viewStyleButton"} << QStringList {"updateViewStyle"};
        QTest::newRow("stop") << QStringList {"stopButton"} << QStringList {"clientClose"};
        QTest::newRow("record, then stop") << QStringList {"recordButton", "recordButton"}
                                           << QStringList {"toggleRecording", "toggleRecording", "recordFinished /home/u/Videos"};
    }
    void eachButtonAsksItsSession()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, asked);
        for (const QString& name : clicks) {
            QTest::mouseClick(button(name), Qt::LeftButton);
            settle();
        }
        // QTRY_COMPARE polls until the lists match or its timeout passes, since some entries may
        // arrive after the click returns.
        QTRY_COMPARE(session.asked, asked);
    }

    // The monitor buttons: one per display, made when a display is first
    // seen and kept (hidden) while the peer has fewer.
    void monitorButtonsAreKept()
    {
        // The option "Y" asks for monitor buttons, and with three displays each gets its own
        // button, named by a zero-based index.
        core->userDefault.insert("show_monitors_toolbar", "Y");
        session.displays = 3;
        toolbar->refresh();
        settle();
        QPointer<StateButton> third = toolbar->findChild<StateButton*>("monitor2");
        QVERIFY(third && third->isVisibleTo(toolbar));
        session.displays = 2;
        toolbar->refresh();
        // Dropping to two displays hides the third button without deleting it, because the
        // QPointer is still set.
        QVERIFY(third && !third->isVisibleTo(toolbar));
        testing::WidgetBirths births;
        session.displays = 3;
        session.current = 2;
        // Going back to three creates no widget, and the kept button shows again. The current
        // display is now index 2.
        toolbar->refresh();
        settle();
        QCOMPARE(births.count, 0);
        QVERIFY(third && third->isVisibleTo(toolbar));
        // A tap on the display shown does nothing; another one switches.
        QTest::mouseClick(third, Qt::LeftButton);
        QVERIFY(!core->calls.join(' ').contains("sessionSwitchDisplay"));
        QTest::mouseClick(toolbar->findChild<StateButton*>("monitor0"), Qt::LeftButton);
        QTRY_VERIFY(core->calls.join(' ').contains("sessionSwitchDisplay"));
    }
};

// QTEST_MAIN builds a QApplication here, which widgets need.
QTEST_MAIN(TestRemoteToolbarView)
#include "test_remote_toolbar_view.moc"
