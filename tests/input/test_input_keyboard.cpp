// The keyboard side of the input model over a recording core: the grab
// gate, the mode that applies from the next key, the modifier flags, the
// legacy and map encodings and the keyboard permission.
#include "input_fakes.h"

#include <QMap>
#include <QTest>

using Kind = RawKeyEvent::Kind;
using KeyCodes::KeyPlatform;

// Registers KeyPlatform and RawKeyEvent with Qt's meta-type system so QTest data columns can hold
// them, such as the platform column and the QList<RawKeyEvent> event lists below.
Q_DECLARE_METATYPE(KeyPlatform)
Q_DECLARE_METATYPE(RawKeyEvent)

namespace {

// Linux evdev key codes, the physical codes linuxKey takes: 30 is KEY_A, 29 and 97 are the left
// and right ctrl. In the map-mode texts evA shows up as scan code 38.
constexpr quint32 evA = 30, evC = 46, evLeftCtrl = 29, evRightCtrl = 97, evLeftAlt = 56, evLeftShift = 42, evGrave = 41,
                  evF5 = 63;

} // namespace

class TestInputKeyboard : public QObject {
    Q_OBJECT
private slots:
    // The mode query is the first call a key makes. With no answer yet, that key is encoded
    // legacy, and the answer governs only later presses.
    void firstKeyInMapModeStillLegacy()
    {
        InputFixture f;
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, {}, "a"));
        QCOMPARE(f.core->calls.first(), "mode?");
        // Answering the pending query switches keyboardMode at once, but the key already sent
        // keeps its legacy encoding.
        f.core->answerModes(QStringLiteral("map"));
        QCOMPARE(f.core->take(), QStringList {"key VK_A 1 0 0 0 0 0"});
        QCOMPARE(f.model->keyboardMode(), "map");

        // The key that went down as a legacy key repeats and goes up as one;
        // the next press is a map key.
        f.model->handleRawKeyEvent(linuxKey(Kind::repeat, evA, Qt::Key_A, {}, "a"));
        // A down for a key the model still holds is sent as a repeat ("0 1") in the encoding of
        // its first press. The key stays legacy until its up; only the press after that is a map
        // key.
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, {}, "a"));
        f.model->handleRawKeyEvent(linuxKey(Kind::up, evA, Qt::Key_A, {}, "a"));
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, {}, "a"));
        f.model->handleRawKeyEvent(linuxKey(Kind::up, evA, Qt::Key_A, {}, "a"));
        // Legacy texts read: key name, a down flag, a flag set for repeats, then the alt, ctrl and
        // shift flags and a sixth flag these tests leave at 0. Map texts read "uikey <text> <code>
        // <scan> <locks> <down>".
        QCOMPARE(f.core->take(), (QStringList {"key VK_A 0 1 0 0 0 0", "key VK_A 0 1 0 0 0 0", "key VK_A 0 0 0 0 0 0", "uikey a 65 38 0 1", "uikey a 65 38 0 0"}));

        // Back to legacy from the next key after the core says so; a missing
        // answer counts as legacy.
        f.core->answerModes(std::nullopt);
        // A missing answer reads back as "null" from keyboardMode, yet the next key still goes out
        // legacy.
        QCOMPARE(f.model->keyboardMode(), "null");
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, {}, "a"));
        QCOMPARE(f.core->take(), QStringList {"key VK_A 1 0 0 0 0 0"});
    }

    // Each key asks for the mode again while the earlier queries are still open. The queries pile
    // up unanswered and the mode stays at its legacy start.
    void unansweredModeQueryKeepsTheMode()
    {
        InputFixture f;
        for (int i = 0; i < 3; ++i)
            f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, {}, "a"));
        QCOMPARE(f.core->pendingModes.size(), size_t(3));
        QCOMPARE(f.model->keyboardMode(), "legacy");
        // None of the three keys waits for an answer; all go out legacy.
        QCOMPARE(f.core->take().size(), 3);
    }

    // The two ways a key is swallowed: grab off with the session open, or grab on with the session
    // closed.
    void swallowedWithoutGrabOrSession_data()
    {
        QTest::addColumn<bool>("grab");
        QTest::addColumn<bool>("open");
        QTest::newRow("grab off") << false << true;
        QTest::newRow("session closed") << true << false;
    }
    void swallowedWithoutGrabOrSession()
    {
        QFETCH(bool, grab);
        QFETCH(bool, open);
        InputFixture f;
        f.grab->on = grab;
        f.session->open = open;
        // Ctrl is pressed so the flag check can show that a swallowed key also leaves the modifier
        // state untouched.
        const auto result = f.model->handleRawKeyEvent(linuxKey(Kind::down, evLeftCtrl, Qt::Key_Control, Qt::ControlModifier));
        QCOMPARE(result, InputModel::KeyEventResult::handled);
        QVERIFY(f.core->calls.isEmpty()); // not even the mode is asked
        QVERIFY(!f.model->modifiers().ctrl);
    }

    void withoutGrabPortNothingIsSent()
    {
        InputFixture f;
        // The fourth port, which the fixture fills with its grab, is null here. A key is still
        // reported handled, but nothing reaches the core.
        InputModel model {{f.core, f.session, f.timers, nullptr, QUuid::createUuid(), f.held}};
        QCOMPARE(model.handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A)), InputModel::KeyEventResult::handled);
        QVERIFY(f.core->calls.isEmpty());
    }

    // Each row is one sequence of key events on a fresh model in legacy
    // mode, with the calls it gives.
    void legacySequences_data()
    {
        QTest::addColumn<QList<RawKeyEvent>>("events");
        QTest::addColumn<QStringList>("sent");
        // Ctrl's own up event carries no modifiers, so it already reads ctrl false. C's up, still
        // under ctrl, keeps the flag.
        QTest::newRow("ctrl+c: ctrl's release carries ctrl false")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evLeftCtrl, Qt::Key_Control, Qt::ControlModifier),
                                   linuxKey(Kind::down, evC, Qt::Key_C, Qt::ControlModifier, "\x03"),
                                   linuxKey(Kind::up, evC, Qt::Key_C, Qt::ControlModifier),
                                   linuxKey(Kind::up, evLeftCtrl, Qt::Key_Control, {})}
            << QStringList {"key VK_CONTROL 1 0 0 1 0 0", "key VK_C 1 0 0 1 0 0", "key VK_C 0 0 0 1 0 0",
                            "key VK_CONTROL 0 0 0 0 0 0"};
        // A modifier's own down sets only its own flag: VK_MENU reports alt alone even though Qt
        // already lists ctrl. The next key's modifiers then set both.
        QTest::newRow("alt and ctrl newly held together: only alt")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evLeftAlt, Qt::Key_Alt, Qt::AltModifier | Qt::ControlModifier),
                                   linuxKey(Kind::down, evA, Qt::Key_A, Qt::AltModifier | Qt::ControlModifier)}
            << QStringList {"key VK_MENU 1 0 1 0 0 0", "key VK_A 1 0 1 1 0 0"};
        // Kind::other, the release half of an auto-repeat, sends nothing; only the final up ends
        // the key.
        QTest::newRow("holding a key: down, repeats, release")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evA, Qt::Key_A), linuxKey(Kind::repeat, evA, Qt::Key_A),
                                   linuxKey(Kind::repeat, evA, Qt::Key_A), linuxKey(Kind::other, evA, Qt::Key_A),
                                   linuxKey(Kind::up, evA, Qt::Key_A)}
            << QStringList {"key VK_A 1 0 0 0 0 0", "key VK_A 0 1 0 0 0 0", "key VK_A 0 1 0 0 0 0", "key VK_A 0 0 0 0 0 0"};
        // After the up the key is free again, so the fifth event is a fresh down with the down
        // flag.
        QTest::newRow("a press of a held key is its repeat")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evA, Qt::Key_A), linuxKey(Kind::down, evA, Qt::Key_A),
                                   linuxKey(Kind::down, evA, Qt::Key_A), linuxKey(Kind::up, evA, Qt::Key_A),
                                   linuxKey(Kind::down, evA, Qt::Key_A)}
            << QStringList {"key VK_A 1 0 0 0 0 0", "key VK_A 0 1 0 0 0 0", "key VK_A 0 1 0 0 0 0", "key VK_A 0 0 0 0 0 0",
                            "key VK_A 1 0 0 0 0 0"};
        // Shift's second down while A is held is still a repeat of shift, since shift never went
        // up. The shift flag stays set for all of them.
        QTest::newRow("another key between presses of a held one")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evLeftShift, Qt::Key_Shift, Qt::ShiftModifier),
                                   linuxKey(Kind::down, evA, Qt::Key_A, Qt::ShiftModifier),
                                   linuxKey(Kind::down, evLeftShift, Qt::Key_Shift, Qt::ShiftModifier),
                                   linuxKey(Kind::up, evA, Qt::Key_A, Qt::ShiftModifier),
                                   linuxKey(Kind::up, evLeftShift, Qt::Key_Shift, {})}
            << QStringList {"key VK_SHIFT 1 0 0 0 1 0", "key VK_A 1 0 0 0 1 0", "key VK_SHIFT 0 1 0 0 1 0", "key VK_A 0 0 0 0 1 0",
                            "key VK_SHIFT 0 0 0 0 0 0"};
        // A repeat never sets a flag, even for a modifier key whose event lists that modifier.
        QTest::newRow("a repeat does not set a modifier")
            << QList<RawKeyEvent> {linuxKey(Kind::repeat, evLeftShift, Qt::Key_Shift, Qt::ShiftModifier)}
            << QStringList {"key VK_SHIFT 0 1 0 0 0 0"};
        // Both ctrl keys share one ctrl flag. The right one's up clears it while the left is still
        // held, and A's event, carrying ControlModifier, sets it again.
        QTest::newRow("releasing the right ctrl clears ctrl while the left is held")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evLeftCtrl, Qt::Key_Control, Qt::ControlModifier),
                                   linuxKey(Kind::down, evRightCtrl, Qt::Key_Control, Qt::ControlModifier),
                                   linuxKey(Kind::up, evRightCtrl, Qt::Key_Control, Qt::ControlModifier),
                                   linuxKey(Kind::down, evA, Qt::Key_A, Qt::ControlModifier)}
            << QStringList {"key VK_CONTROL 1 0 0 1 0 0", "key RControl 1 0 0 1 0 0", "key RControl 0 0 0 0 0 0",
                            "key VK_A 1 0 0 1 0 0"};
        // The grave key has no name row here, so it is sent by its text "`".
        QTest::newRow("grave goes by its label")
            << QList<RawKeyEvent> {linuxKey(Kind::down, evGrave, Qt::Key_QuoteLeft, {}, "`")}
            << QStringList {"key ` 1 0 0 0 0 0"};
        // A default RawKeyEvent has neither a known code nor text, so nothing can name it.
        RawKeyEvent nameless;
        nameless.kind = Kind::down;
        QTest::newRow("a key without table row or label is not sent") << QList<RawKeyEvent> {nameless} << QStringList {};
        QTest::newRow("f5") << QList<RawKeyEvent> {linuxKey(Kind::down, evF5, Qt::Key_F5)}
                            << QStringList {"key VK_F5 1 0 0 0 0 0"};
    }
    void legacySequences()
    {
        QFETCH(QList<RawKeyEvent>, events);
        QFETCH(QStringList, sent);
        InputFixture f;
        // Events go straight through handleRawKeyEvent on a fresh model, whose mode query is never
        // answered, so every row stays legacy.
        for (const RawKeyEvent& e : events)
            f.model->handleRawKeyEvent(e);
        QCOMPARE(f.core->take(), sent);
    }

    // mapKeyboardMode encodes one event directly in the map form, so each row checks only which
    // code and scan the platform picks.
    void mapModeCodes_data()
    {
        QTest::addColumn<KeyPlatform>("platform");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<QString>("sent");
        QTest::newRow("windows: virtual key and scan code") << KeyPlatform::Windows << 0x41u << 0x1eu << "uikey a 65 30 0 1";
        // Linux sends the virtual key and the scan code as given (0x61 is 97).
        QTest::newRow("linux: key code and scan code") << KeyPlatform::Linux << 0x61u << 38u << "uikey a 97 38 0 1";
        // Android sends the virtual key as given and the scan code plus 8, so 30 becomes 38.
        QTest::newRow("android: scan code plus 8") << KeyPlatform::Android << 29u << 30u << "uikey a 29 38 0 1";
        // macOS sends the virtual key, 0, in both slots; the scan code of 5 goes unused.
        QTest::newRow("macos: key code twice") << KeyPlatform::MacOs << 0u << 5u << "uikey a 0 0 0 1";
        // An unknown platform sends -1 for both codes.
        QTest::newRow("other platform") << KeyPlatform::Other << 0x41u << 0x1eu << "uikey a -1 -1 0 1";
    }
    void mapModeCodes()
    {
        QFETCH(KeyPlatform, platform);
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, scanCode);
        QFETCH(QString, sent);
        InputFixture f;
        RawKeyEvent e = linuxKey(Kind::down, evA, Qt::Key_A, {}, "a");
        e.platform = platform;
        e.nativeVirtualKey = virtualKey;
        e.nativeScanCode = scanCode;
        f.model->mapKeyboardMode(e);
        QCOMPARE(f.core->take(), QStringList {sent});
    }

    // The first key is encoded legacy and released before the map answer arrives, so the next
    // press is a map key.
    void mapModeDownFlagAndLocks()
    {
        InputFixture f;
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evC, Qt::Key_C)); // first key: legacy
        f.model->handleRawKeyEvent(linuxKey(Kind::up, evC, Qt::Key_C));
        f.core->answerModes(QStringLiteral("map"));
        f.core->take();
        RawKeyEvent e = linuxKey(Kind::down, evA, Qt::Key_A, {}, "a");
        e.capsLock = true;
        e.scrollLock = true;
        f.model->handleRawKeyEvent(e);
        e.kind = Kind::repeat;
        f.model->handleRawKeyEvent(e);
        e.kind = Kind::up;
        e.numLock = true;
        f.model->handleRawKeyEvent(e);
        // A repeat in map mode goes out as another down with the last field 1. The lock field adds
        // up: caps and scroll lock give 10, and num lock on top gives 14 on the up.
        QCOMPARE(f.core->take(), (QStringList {"uikey a 65 38 10 1", "uikey a 65 38 10 1", "uikey a 65 38 14 0"}));
        // An auto-repeat's release half sends nothing and asks nothing.
        e.kind = Kind::other;
        f.model->handleRawKeyEvent(e);
        // Kind::other sends nothing and does not ask for the mode.
        QVERIFY(f.core->calls.isEmpty());
    }

    // The keyboard permission stops legacy keys and named inputKey sends, but not map keys.
    // Modifier tracking goes on regardless.
    void permissionOffStopsLegacyKeysOnly()
    {
        InputFixture f;
        f.session->keyboard = false;
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evLeftShift, Qt::Key_Shift, Qt::ShiftModifier));
        f.model->inputKey(QStringLiteral("VK_A"));
        QCOMPARE(f.core->take(), QStringList {});
        QVERIFY(f.model->modifiers().shift); // the flags still follow the keys
        f.core->answerModes(QStringLiteral("map"));
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evA, Qt::Key_A, Qt::ShiftModifier, "A"));
        QCOMPARE(f.core->take(), QStringList {"uikey A 65 38 0 1"});
    }

    // With no down argument inputKey sends the repeat form "0 1"; true sends a down; nullopt with
    // false sends an up.
    void inputKeyDefaults()
    {
        InputFixture f;
        f.model->inputKey(QStringLiteral("VK_ENTER"));
        f.model->inputKey(QStringLiteral("VK_ENTER"), true);
        f.model->inputKey(QStringLiteral("VK_ENTER"), std::nullopt, false);
        QCOMPARE(f.core->take(), (QStringList {"key VK_ENTER 0 1 0 0 0 0", "key VK_ENTER 1 0 0 0 0 0", "key VK_ENTER 0 0 0 0 0 0"}));
    }

    // Keys across the view's focus changes (another tab, a dialog, another
    // window), one script per row on a fresh model in legacy mode:
    // "down|up|repeat <key>", "leave", "enter [<key held in the window>...]",
    // "map" (the core's answer from then on). A key held as the view loses
    // the keys is released to its peer then; one held as it takes them, or
    // pressed with what gave it them, reaches it only once pressed again.
    void keysAcrossFocusChanges_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("sent");
        // Leave releases the held A to the peer before "enter 0". Enter sends "enter 1", and A
        // reaches the peer again only with a new down.
        QTest::newRow("held as the view is left: released, then pressed anew")
            << QStringList {"down a", "leave", "enter", "down a"}
            << QStringList {"key VK_A 1 0 0 0 0 0", "key VK_A 0 0 0 0 0 0", "enter 0", "enter 1", "key VK_A 1 0 0 0 0 0"};
        // A held chord is released key first, then ctrl, each with the flags left after its
        // release.
        QTest::newRow("a chord held as the view is left: its key first, then ctrl")
            << QStringList {"down ctrl", "down c", "leave"}
            << QStringList {"key VK_CONTROL 1 0 0 1 0 0", "key VK_C 1 0 0 1 0 0", "key VK_C 0 0 0 1 0 0", "key VK_CONTROL 0 0 0 0 0 0",
                            "enter 0"};
        QTest::newRow("shift held as the view is left")
            << QStringList {"down shift", "down a", "up a", "leave"}
            << QStringList {"key VK_SHIFT 1 0 0 0 1 0", "key VK_A 1 0 0 0 1 0", "key VK_A 0 0 0 0 1 0", "key VK_SHIFT 0 0 0 0 0 0",
                            "enter 0"};
        // A key held across the enter has its downs, repeat and up swallowed; only its next fresh
        // press and release are sent.
        QTest::newRow("held across into the view: its repeats and release are not the peer's")
            << QStringList {"enter a", "down a", "down a", "repeat a", "up a", "down a", "up a"}
            << QStringList {"enter 1", "key VK_A 1 0 0 0 0 0", "key VK_A 0 0 0 0 0 0"};
        // An up with no recorded down sends nothing.
        QTest::newRow("a release without its press")
            << QStringList {"up a", "down c", "up c"} << QStringList {"key VK_C 1 0 0 0 0 0", "key VK_C 0 0 0 0 0 0"};
        // Shift held across is never sent, yet its up still clears the shift flag, so C goes out
        // with shift 0.
        QTest::newRow("shift held across still clears its flag as it goes up")
            << QStringList {"enter shift", "down shift", "down a", "up a", "up shift", "down c"}
            << QStringList {"enter 1", "key VK_A 1 0 0 0 1 0", "key VK_A 0 0 0 0 1 0", "key VK_C 1 0 0 0 0 0"};
        // A pressed in the view stays the view's even when a later enter lists it as held, so its
        // up is still sent.
        QTest::newRow("the view's own key stays its own through another enter")
            << QStringList {"down a", "enter a", "up a"} << QStringList {"key VK_A 1 0 0 0 0 0", "enter 1", "key VK_A 0 0 0 0 0 0"};
        // C went down legacy and A went down in map mode; on leave each is released in its own
        // encoding, A first.
        QTest::newRow("map mode: each released in the encoding of its press")
            << QStringList {"down c", "map", "down a", "leave"}
            << QStringList {"key VK_C 1 0 0 0 0 0", "uikey a 65 38 0 1", "uikey a 65 38 0 0", "key VK_C 0 0 0 0 0 0", "enter 0"};
        // Ctrl pressed before the answer stays legacy through its repeat and up. The next ctrl
        // press is a map key with an empty text field.
        QTest::newRow("map mode: a chord pressed across the answer")
            << QStringList {"down ctrl", "map", "down c", "up c", "repeat ctrl", "up ctrl", "down ctrl", "up ctrl"}
            << QStringList {"key VK_CONTROL 1 0 0 1 0 0", "uikey c 67 54 0 1", "uikey c 67 54 0 0", "key VK_CONTROL 0 1 0 1 0 0",
                            "key VK_CONTROL 0 0 0 0 0 0", "uikey  16777249 37 0 1", "uikey  16777249 37 0 0"};
    }
    // Runs one script per row. Each key name maps to its evdev code, Qt key, the modifier it adds
    // and its text.
    void keysAcrossFocusChanges()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, sent);
        struct Key {
            quint32 evdev;
            int qtKey;
            Qt::KeyboardModifier modifier;
            const char* character;
        };
        const QMap<QString, Key> keys {{"a", {evA, Qt::Key_A, Qt::NoModifier, "a"}},
                                       {"c", {evC, Qt::Key_C, Qt::NoModifier, "c"}},
                                       {"ctrl", {evLeftCtrl, Qt::Key_Control, Qt::ControlModifier, ""}},
                                       {"shift", {evLeftShift, Qt::Key_Shift, Qt::ShiftModifier, ""}}};
        InputFixture f;
        Qt::KeyboardModifiers held;
        for (const QString& step : script) {
            QStringList part = step.split(' ');
            const QString verb = part.takeFirst();
            if (verb == "leave") {
                f.model->enterOrLeave(false);
            } else if (verb == "enter") {
                // The held-key set is replaced on each enter and lists only the keys already down
                // in the window when the view takes the keys.
                f.held->keys.clear();
                for (const QString& k : part)
                    f.held->keys << InputModel::heldKeyOf(linuxKey(Kind::down, keys[k].evdev, keys[k].qtKey));
                f.model->enterOrLeave(true);
            } else if (verb == "map") {
                f.core->answerModes(QStringLiteral("map"));
            } else {
                const Key k = keys[part[0]];
                // Any verb other than down or up is a repeat.
                const Kind kind = verb == "down" ? Kind::down : verb == "up" ? Kind::up
                                                                             : Kind::repeat;
                // held mirrors what Qt reports: a down or repeat adds the key's modifier and an up
                // removes it, so shift's release carries no shift.
                if (kind != Kind::up)
                    held |= k.modifier;
                else
                    held &= ~Qt::KeyboardModifiers(k.modifier);
                // Ctrl and shift have empty text, so their map texts have an empty text field.
                f.model->handleRawKeyEvent(linuxKey(kind, k.evdev, k.qtKey, held, QString::fromLatin1(k.character)));
            }
        }
        QCOMPARE(f.core->take(), sent);
    }

    // The two downs set shift and ctrl; resetModifiers must clear both.
    void resetModifiersClearsAll()
    {
        InputFixture f;
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evLeftShift, Qt::Key_Shift, Qt::ShiftModifier));
        f.model->handleRawKeyEvent(linuxKey(Kind::down, evLeftCtrl, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier));
        QVERIFY(f.model->modifiers().shift && f.model->modifiers().ctrl);
        f.model->resetModifiers();
        QVERIFY(!f.model->modifiers().shift && !f.model->modifiers().ctrl);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInputKeyboard)
#include "test_input_keyboard.moc"
