// The remote toolbar's logic: its shared state from the stored options,
// auto-hide on a fake clock, the recording clock and the rules of its
// buttons; and the keyboard-layout question.
#include "fake_remote_core.h"
#include "fake_timers.h"
#include "kb_layout_choice.h"
#include "recording_clock.h"
#include "remote_toolbar_model.h"
#include "toolbar_state.h"

#include "await_task.h"

#include <QRegularExpression>
#include <QTest>

using RecordButton = RemoteToolbarModel::RecordButton;
using MonitorMenu = RemoteToolbarModel::MonitorMenu;
Q_DECLARE_METATYPE(RecordButton)
Q_DECLARE_METATYPE(MonitorMenu)
using Permissions = QMap<QString, bool>;
Q_DECLARE_METATYPE(Permissions)

class TestRemoteToolbar : public QObject {
    Q_OBJECT

private slots:
    // Each row sets the stored toolbar state and the user default for collapsing, then gives the
    // expected show and pin values and whether a decode failure is logged. Only the unparsable
    // "{pin" row logs anything. "[true]", "{}" and a non-bool pin all decode and quietly fall back
    // to pin false.
    void toolbarStateFromOptions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("collapse");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<bool>("debugLine");
        QTest::newRow("nothing stored") << ""
                                        << "" << true << false << false;
        QTest::newRow("collapsed by default") << ""
                                              << "Y" << false << false << false;
        QTest::newRow("pinned") << "{\"pin\":true}"
                                << "N" << true << true << false;
        QTest::newRow("object without pin") << "{}"
                                            << "" << true << false << false;
        QTest::newRow("no object") << "[true]"
                                   << "" << true << false << false;
        QTest::newRow("pin no bool") << "{\"pin\":\"yes\"}"
                                     << "" << true << false << false;
        QTest::newRow("not JSON") << "{pin"
                                  << "" << true << false << true;
    }

    void toolbarStateFromOptions()
    {
        QFETCH(QString, stored);
        QFETCH(QString, collapse);
        QFETCH(bool, show);
        QFETCH(bool, pin);
        QFETCH(bool, debugLine);
        auto core = std::make_shared<FakeRemoteCore>();
        // The stored text goes in under "remoteMenubarState" in the local UI options, and the save
        // at 66 writes back to the same key.
        core->localUi.insert("remoteMenubarState", stored);
        core->userDefault.insert("collapse_toolbar", collapse);
        // This is registered before ToolbarState is built, because the constructor is what logs.
        // An expected message that never appears fails the test.
        if (debugLine)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to decode toolbar state "));
        ToolbarState state(core);
        QCOMPARE(state.show(), show);
        QCOMPARE(state.pin(), pin);
        // save() is awaited before the store is read back. Whatever was read is written as an
        // object with a bool pin, so "[true]" and "{pin" both end up stored as {"pin":false}.
        testing::await(state.save());
        QCOMPARE(core->localUi.value("remoteMenubarState"), QString(pin ? "{\"pin\":true}" : "{\"pin\":false}"));
        // switchShow inverts the current value, and resetShow goes back to the default given by
        // the collapse option. With "Y" that default is false, and with "N" or nothing it is true.
        state.switchShow();
        QCOMPARE(state.show(), !show);
        state.resetShow();
        QCOMPARE(state.show(), collapse != "Y");
    }

    // Five seconds after the pointer last entered the picture the bar hides,
    // when the pointer is still there and the bar is not pinned.
    void autoHide()
    {
        // The model takes the same ToolbarState the test reads, so hiding shows up through
        // state->show(). Time moves only through timers->advance.
        auto core = std::make_shared<FakeRemoteCore>();
        auto state = std::make_shared<ToolbarState>(core);
        auto timers = std::make_shared<FakeTimers>();
        RemoteToolbarModel model(state, timers);

        // The pointer enters at 0 and leaves at 3000. At 6000 the bar is still shown, because
        // leaving stops the count.
        model.onHover(true);
        timers->advance(3000);
        model.onHover(false);
        timers->advance(3000);
        QVERIFY(state->show()); // left before the time ran out

        model.onHover(true);
        timers->advance(4000);
        model.onHover(false);
        // Re-entering at 4000 starts a fresh five seconds. The bar survives 4999 ms after that
        // entry and hides at exactly 5000.
        model.onHover(true); // a new entry starts the five seconds again
        timers->advance(4999);
        QVERIFY(state->show());
        timers->advance(1);
        QVERIFY(!state->show());

        // The bar is shown again and pinned, and 10000 ms of hovering, twice the limit, leaves it
        // shown.
        state->setShow(true);
        state->pin.set(true);
        model.onHover(true);
        timers->advance(10000);
        QVERIFY(state->show());
    }

    // The hours field is not capped at two digits: 360000 s is 100 h. 3725 s is 1 h, 2 min and 5
    // s, giving "01:02:05".
    void convertToTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("an hour and more") << 3725 << "01:02:05";
        QTest::newRow("a hundred hours") << 360000 << "100:00:00";
        QTest::newRow("just under a minute") << 59 << "00:00:59";
    }

    void convertToTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordingClock::convertToTime(seconds), text);
    }

    // Each session counts its own recording: resetting one clock leaves
    // the other running.
    void recordingClockPerSession()
    {
        auto timers = std::make_shared<FakeTimers>();
        // Both clocks share one fake timer source, so each advance moves both.
        RecordingClock a(timers), b(timers);
        a.start();
        timers->advance(2000);
        b.start();
        timers->advance(3000);
        // a started at 0 and b at 2000, so after 5000 ms a shows 5 s and b shows 3 s.
        QCOMPARE(a.dateString(), QString("00:00:05"));
        QCOMPARE(b.dateString(), QString("00:00:03"));
        // Resetting a stops it and zeroes it. b keeps counting to 4 s over the next 1000 ms.
        a.reset();
        timers->advance(1000);
        QCOMPARE(a.dateString(), QString("00:00:00"));
        QVERIFY(!a.running());
        QCOMPARE(b.recordSeconds(), 4);
        b.reset();
        // Once both are reset, no timer is left running on the shared source.
        QCOMPARE(timers->running(), 0);
        // A stop while nothing runs only resets.
        b.reset();
        QCOMPARE(b.dateString(), QString("00:00:00"));
    }

    void recordButton_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<Permissions>("permissions");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<RecordButton>("button");
        // A "none" map has no "recording" key at all and acts like "allowed". Only an explicit
        // false refuses.
        const Permissions none, refused {{"recording", false}}, allowed {{"recording", true}};
        QTest::newRow("permission absent") << false << none << "" << RecordButton::shown;
        QTest::newRow("permission given") << false << allowed << "VP9" << RecordButton::shown;
        // Refusal makes the button absent unless a recording is running, in which case it stays
        // shown. With permission, AV1 makes it hidden rather than absent. Refusal outranks AV1.
        QTest::newRow("permission refused") << false << refused << "" << RecordButton::absent;
        QTest::newRow("refused while recording") << true << refused << "" << RecordButton::shown;
        QTest::newRow("AV1") << false << allowed << "AV1" << RecordButton::hidden;
        QTest::newRow("AV1 and refused") << false << refused << "AV1" << RecordButton::absent;
    }

    void recordButton()
    {
        QFETCH(bool, recording);
        QFETCH(Permissions, permissions);
        QFETCH(QString, codec);
        QFETCH(RecordButton, button);
        // An empty codec cell stands for no reported codec, so it is passed as nullopt.
        const std::optional<QString> c = codec.isEmpty() ? std::nullopt : std::optional<QString>(codec);
        QCOMPARE(RemoteToolbarModel::recordButton(recording, permissions, c), button);
    }

    void viewStyleTap_data()
    {
        QTest::addColumn<QString>("current");
        // nextViewStyle returns an optional, and value_or at 190 maps nullopt to "". An unread
        // style moves to "adaptive" just like "original", and any unknown style yields nothing.
        QTest::addColumn<QString>("next"); // "" for nothing
        QTest::newRow("unread") << ""
                                << "adaptive";
        QTest::newRow("original") << "original"
                                  << "adaptive";
        QTest::newRow("adaptive") << "adaptive"
                                  << "original";
        QTest::newRow("other") << "custom"
                               << "";
    }

    void viewStyleTap()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        const auto got = RemoteToolbarModel::nextViewStyle(current);
        QCOMPARE(got.value_or(QString()), next);
    }

    void monitorMenu_data()
    {
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<int>("displays");
        QTest::addColumn<QString>("option");
        QTest::addColumn<MonitorMenu>("menu");
        // One display or privacy mode gives no menu. Two displays with the option "Y" give
        // buttons, and three with no option give the dropdown.
        QTest::newRow("one display") << false << 1 << "Y" << MonitorMenu::none;
        QTest::newRow("privacy mode") << true << 2 << "Y" << MonitorMenu::none;
        QTest::newRow("buttons") << false << 2 << "Y" << MonitorMenu::buttons;
        QTest::newRow("dropdown") << false << 3 << "" << MonitorMenu::dropdown;
    }

    void monitorMenu()
    {
        QFETCH(bool, privacy);
        QFETCH(int, displays);
        QFETCH(QString, option);
        QFETCH(MonitorMenu, menu);
        QCOMPARE(RemoteToolbarModel::monitorMenu(privacy, displays, option), menu);
        // The current index is zero-based but shown one-based, so index 1 of 3 reads "2/3".
        QCOMPARE(RemoteToolbarModel::displayCountText(1, 3), QString("2/3"));
    }

    void recordFolder()
    {
        // An empty configured folder falls back to the second argument. A non-empty one is used as
        // given.
        QCOMPARE(RemoteToolbarModel::recordFolder("", "/home/u/Videos"), QString("/home/u/Videos"));
        QCOMPARE(RemoteToolbarModel::recordFolder("/data/rec", "/home/u/Videos"), QString("/data/rec"));
    }

    void kbChooserPlatforms_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asks");
        // Only a "Mac OS" peer can ask, and only while the stored value is exactly "ISO" or "Not
        // ISO" does it stop asking. The lowercase "iso" counts as nothing stored.
        QTest::newRow("Windows peer") << "Windows"
                                      << "" << false;
        QTest::newRow("Linux peer") << "Linux"
                                    << "" << false;
        QTest::newRow("Mac peer, nothing stored") << "Mac OS"
                                                  << "" << true;
        QTest::newRow("Mac peer, junk stored") << "Mac OS"
                                               << "iso" << true;
        QTest::newRow("Mac peer, ISO") << "Mac OS"
                                       << "ISO" << false;
        QTest::newRow("Mac peer, Not ISO") << "Mac OS"
                                           << "Not ISO" << false;
    }

    void kbChooserPlatforms()
    {
        QFETCH(QString, peer);
        QFETCH(QString, stored);
        QFETCH(bool, asks);
        auto core = std::make_shared<FakeRemoteCore>();
        core->kbLayout = stored;
        KbLayoutChoice choice(core);
        QCOMPARE(choice.needsChooser(peer), asks);
        // For a Mac peer, localPlatformFor gives "Windows", which goes in the parentheses. For any
        // other peer it gives an empty string, leaving "()".
        QCOMPARE(KbLayoutChoice::dialogTitle(KbLayoutChoice::localPlatformFor(peer), "Select local keyboard type"),
                 QString(peer == "Mac OS" ? "Select local keyboard type (Windows)" : "Select local keyboard type ()"));
    }

    // A choice the core keeps ends the question for the next connection; a
    // refused one leaves the selection where it was.
    void kbChoice()
    {
        auto core = std::make_shared<FakeRemoteCore>();
        KbLayoutChoice choice(core);
        QVERIFY(choice.needsChooser("Mac OS"));
        // The core accepts this choice, so type() follows it and the Mac question is no longer
        // needed.
        QVERIFY(testing::await(choice.choose("Not ISO")));
        QCOMPARE(choice.type(), QString("Not ISO"));
        QVERIFY(!choice.needsChooser("Mac OS"));

        // With refuseKbLayout set, choose resolves to false and type() keeps "Not ISO". The core
        // was still asked, as its last recorded call shows.
        core->refuseKbLayout = true;
        QVERIFY(!testing::await(choice.choose("ISO")));
        QCOMPARE(choice.type(), QString("Not ISO"));
        QCOMPARE(core->calls.last(), QString("setLocalKbLayoutType ISO"));
    }
};

// QTEST_GUILESS_MAIN builds only a QCoreApplication, which suffices because nothing in this test
// class makes a widget.
QTEST_GUILESS_MAIN(TestRemoteToolbar)
#include "test_remote_toolbar.moc"
