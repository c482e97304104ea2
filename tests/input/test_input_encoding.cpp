// The encodings of keys, buttons, wheel and touch for the core: the key
// tables, the platform codes and the message texts, which are a protocol.
#include "input_model.h"
#include "key_codes.h"
#include "key_names.h"
#include "mouse_messages.h"
#include "pointer_event_to_core.h"

#include <QKeySequence>
#include <QTest>

using KeyCodes::KeyPlatform;
using KeyCodes::PlatformKeyCodes;

// Registers the key platform, the code pair and the button type with Qt's meta-type system;
// QTest::addColumn and QFETCH only carry types known there, so removing one of these lines breaks,
// at compile time, every data column that uses that type.
Q_DECLARE_METATYPE(KeyPlatform)
Q_DECLARE_METATYPE(PlatformKeyCodes)
Q_DECLARE_METATYPE(MouseButtons)

namespace {

// Builds modifier flags from a short letter string: 's' shift, 'c' ctrl, 'a' alt, 'm' command.
// Letter order and repeats make no difference and any other letter is ignored, so "mascx" sets all
// four flags and the 'x' has no effect.
ModifierKeys modifiersOf(const QString& flags)
{
    ModifierKeys keys;
    keys.shift = flags.contains(QLatin1Char('s'));
    keys.ctrl = flags.contains(QLatin1Char('c'));
    keys.alt = flags.contains(QLatin1Char('a'));
    keys.command = flags.contains(QLatin1Char('m'));
    return keys;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data fills a table of rows, and the
// slot of the same name without the suffix runs once per row, reading the columns back with
// QFETCH. Golden texts are compared exactly, so spacing, key order and quoting are all part of
// what is checked.
class TestInputEncoding : public QObject {
    Q_OBJECT
private slots:
    // Pins the size of both name tables, so adding or dropping an entry fails here even when no
    // row below names that entry.
    void tableSizes()
    {
        QCOMPARE(KeyNames::physicalKeyNames().size(), 106);
        QCOMPARE(KeyNames::logicalKeyNames().size(), 114);
    }

    void physicalKeyNames_data()
    {
        QTest::addColumn<quint32>("usage");
        QTest::addColumn<QString>("name");
        // Each row pairs a physical usage with the name the peer gets. The table maps several
        // usages to one name, as the two consumer pause rows show, and some names are not in VK_
        // form, such as "Num Lock", "Meta" and "RAlt".
        QTest::newRow("sleep") << 0x10082u << "VK_SLEEP";
        QTest::newRow("a") << 0x70004u << "VK_A";
        QTest::newRow("z") << 0x7001du << "VK_Z";
        QTest::newRow("1") << 0x7001eu << "VK_1";
        QTest::newRow("9") << 0x70026u << "VK_9";
        QTest::newRow("0") << 0x70027u << "VK_0";
        QTest::newRow("equal is plus") << 0x7002eu << "VK_PLUS";
        QTest::newRow("caps") << 0x70039u << "VK_CAPITAL";
        QTest::newRow("f1") << 0x7003au << "VK_F1";
        QTest::newRow("f12") << 0x70045u << "VK_F12";
        QTest::newRow("num lock") << 0x70053u << "Num Lock";
        QTest::newRow("keypad enter") << 0x70058u << "VK_ENTER";
        QTest::newRow("keypad 1") << 0x70059u << "VK_NUMPAD1";
        QTest::newRow("keypad 9") << 0x70061u << "VK_NUMPAD9";
        QTest::newRow("keypad 0") << 0x70062u << "VK_NUMPAD0";
        QTest::newRow("convert") << 0x7008au << "VK_CONVERT";
        QTest::newRow("left meta") << 0x700e3u << "Meta";
        QTest::newRow("right alt") << 0x700e6u << "RAlt";
        QTest::newRow("right win") << 0x700e7u << "RWin";
        QTest::newRow("consumer pause b1") << 0xc00b1u << "VK_PAUSE";
        QTest::newRow("consumer pause cd") << 0xc00cdu << "VK_PAUSE";
        QTest::newRow("lock screen") << 0xc019eu << "LOCK_SCREEN";
        QTest::newRow("print") << 0xc0208u << "VK_PRINT";
    }

    void physicalKeyNames()
    {
        QFETCH(quint32, usage);
        QFETCH(QString, name);
        // The comparison fails if the usage is missing from the table or mapped to any other name.
        QCOMPARE(KeyNames::physicalKeyNames().value(usage), name);
    }

    void physicalKeysWithoutRow_data()
    {
        QTest::addColumn<quint32>("usage");
        // These usages must stay out of the physical table; the legacyKeyName rows then expect
        // grave and scroll lock to fall back to their label, and backslash to its logical row.
        QTest::newRow("backslash") << 0x70031u;
        QTest::newRow("grave") << 0x70035u;
        QTest::newRow("period") << 0x70037u;
        QTest::newRow("print screen") << 0x70046u;
        QTest::newRow("scroll lock") << 0x70047u;
        QTest::newRow("pause") << 0x70048u;
        QTest::newRow("application") << 0x70065u;
    }

    void physicalKeysWithoutRow()
    {
        QFETCH(quint32, usage);
        QVERIFY(!KeyNames::physicalKeyNames().contains(usage));
    }

    void logicalKeyNames_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::addColumn<QString>("name");
        // Printable keys are keyed by their character code, so "a" is 0x61 and "=" is 0x3d; "="
        // resolves to VK_PLUS, the same name the physical equal usage gets.
        QTest::newRow("space") << Q_UINT64_C(0x20) << "VK_SPACE";
        QTest::newRow("0") << Q_UINT64_C(0x30) << "VK_0";
        QTest::newRow("9") << Q_UINT64_C(0x39) << "VK_9";
        QTest::newRow("equal") << Q_UINT64_C(0x3d) << "VK_PLUS";
        QTest::newRow("backslash") << Q_UINT64_C(0x5c) << "VK_BACKSLASH";
        QTest::newRow("a") << Q_UINT64_C(0x61) << "VK_A";
        QTest::newRow("z") << Q_UINT64_C(0x7a) << "VK_Z";
        // Non-printable keys use ids above 32 bits, such as 0x100000008, so the column has to be
        // quint64; a 32-bit type would cut these ids down and make them collide with the character
        // codes.
        QTest::newRow("backspace") << Q_UINT64_C(0x100000008) << "VK_BACK";
        QTest::newRow("caps") << Q_UINT64_C(0x100000104) << "VK_CAPITAL";
        QTest::newRow("page up") << Q_UINT64_C(0x100000308) << "VK_PRIOR";
        QTest::newRow("print") << Q_UINT64_C(0x100000608) << "VK_PRINT";
        QTest::newRow("kanji") << Q_UINT64_C(0x100000719) << "VK_KANJI";
        QTest::newRow("f1") << Q_UINT64_C(0x100000801) << "VK_F1";
        QTest::newRow("f12") << Q_UINT64_C(0x10000080c) << "VK_F12";
        QTest::newRow("apps") << Q_UINT64_C(0x100000d2b) << "Apps";
        QTest::newRow("sleep") << Q_UINT64_C(0x200000002) << "VK_SLEEP";
        QTest::newRow("right control") << Q_UINT64_C(0x200000101) << "RControl";
        QTest::newRow("right alt") << Q_UINT64_C(0x200000105) << "RAlt";
        QTest::newRow("control") << Q_UINT64_C(0x2000001f0) << "VK_CONTROL";
        QTest::newRow("meta") << Q_UINT64_C(0x2000001f6) << "Meta";
        QTest::newRow("keypad divide") << Q_UINT64_C(0x20000022f) << "VK_DIVIDE";
        QTest::newRow("keypad 0") << Q_UINT64_C(0x200000230) << "VK_NUMPAD0";
        QTest::newRow("keypad 9") << Q_UINT64_C(0x200000239) << "VK_NUMPAD9";
    }

    void logicalKeyNames()
    {
        QFETCH(quint64, id);
        QFETCH(QString, name);
        QCOMPARE(KeyNames::logicalKeyNames().value(id), name);
    }

    // From the platform's scan code to the name the peer gets, the way a
    // legacy key event is resolved.
    void legacyKeyName_data()
    {
        QTest::addColumn<KeyPlatform>("platform");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        // Modifiers travel as int because the column is int, and the test casts them back to
        // Qt::KeyboardModifiers. The keypad flag is what turns a digit into a numpad name, as in
        // the Windows keypad 8 and unknown keypad 3 rows.
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("linux a") << KeyPlatform::Linux << 30u << int(Qt::Key_A) << none << "a"
                                 << "VK_A";
        QTest::newRow("linux f5") << KeyPlatform::Linux << 63u << int(Qt::Key_F5) << none << "F5"
                                  << "VK_F5";
        QTest::newRow("linux left shift") << KeyPlatform::Linux << 42u << int(Qt::Key_Shift) << none << "Shift"
                                          << "VK_SHIFT";
        // Left and right shift have the same Qt key and label yet expect VK_SHIFT and RShift, so
        // only the scan code can tell them apart.
        QTest::newRow("linux right shift") << KeyPlatform::Linux << 54u << int(Qt::Key_Shift) << none << "Shift"
                                           << "RShift";
        QTest::newRow("linux right ctrl") << KeyPlatform::Linux << 97u << int(Qt::Key_Control) << none << "Ctrl"
                                          << "RControl";
        QTest::newRow("linux altgr") << KeyPlatform::Linux << 100u << int(Qt::Key_AltGr) << none << "AltGr"
                                     << "RAlt";
        QTest::newRow("linux keypad enter") << KeyPlatform::Linux << 96u << int(Qt::Key_Enter) << keypad << "Enter"
                                            << "VK_ENTER";
        // Usage 0x70035 has no physical row, and this row expects the label "`" itself to be sent.
        QTest::newRow("linux grave by label") << KeyPlatform::Linux << 41u << int(Qt::Key_QuoteLeft) << none << "`"
                                              << "`";
        // Backslash also has no physical row, but its character code 0x5c is in the logical table,
        // which wins over the label.
        QTest::newRow("linux backslash by logical row") << KeyPlatform::Linux << 43u << int(Qt::Key_Backslash) << none << "\\"
                                                        << "VK_BACKSLASH";
        QTest::newRow("linux scroll lock by label") << KeyPlatform::Linux << 70u << int(Qt::Key_ScrollLock) << none << "ScrollLock"
                                                    << "ScrollLock";
        QTest::newRow("windows a") << KeyPlatform::Windows << 0x1eu << int(Qt::Key_A) << none << "a"
                                   << "VK_A";
        QTest::newRow("windows right ctrl") << KeyPlatform::Windows << 0x11du << int(Qt::Key_Control) << none << "Ctrl"
                                            << "RControl";
        QTest::newRow("windows left alt") << KeyPlatform::Windows << 0x38u << int(Qt::Key_Alt) << none << "Alt"
                                          << "VK_MENU";
        // Windows left alt is 0x38 and right alt 0x138; only the scan code separates VK_MENU from
        // RAlt.
        QTest::newRow("windows right alt") << KeyPlatform::Windows << 0x138u << int(Qt::Key_Alt) << none << "Alt"
                                           << "RAlt";
        QTest::newRow("windows num lock") << KeyPlatform::Windows << 0x145u << int(Qt::Key_NumLock) << none << "NumLock"
                                          << "Num Lock";
        QTest::newRow("windows up") << KeyPlatform::Windows << 0x148u << int(Qt::Key_Up) << none << "Up"
                                    << "VK_UP";
        QTest::newRow("windows keypad 8") << KeyPlatform::Windows << 0x48u << int(Qt::Key_8) << keypad << "8"
                                          << "VK_NUMPAD8";
        // Evdev code 999 has no entry, so the usage is 0 and Ctrl resolves through the logical
        // table to VK_CONTROL, not to a side-specific name.
        QTest::newRow("unknown scan code, logical row") << KeyPlatform::Linux << 999u << int(Qt::Key_Control) << none << "Ctrl"
                                                        << "VK_CONTROL";
        // With the Other platform no scan code is translated, so keypad digit and letter names
        // come only from the logical id.
        QTest::newRow("unknown keypad digit") << KeyPlatform::Other << 0u << int(Qt::Key_3) << keypad << "3"
                                              << "VK_NUMPAD3";
        QTest::newRow("unknown letter") << KeyPlatform::Other << 0u << int(Qt::Key_Q) << none << "q"
                                        << "VK_Q";
        // é has neither a physical nor a logical row, so its label goes out unchanged.
        QTest::newRow("unknown key by label") << KeyPlatform::Other << 0u << int(Qt::Key_Eacute) << none << "é"
                                              << "é";
    }

    void legacyKeyName()
    {
        QFETCH(KeyPlatform, platform);
        QFETCH(quint32, scanCode);
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(QString, label);
        QFETCH(QString, name);
        // Usage 0 stands for no known physical key; only Linux and Windows scan codes are
        // translated, so every other platform leaves it 0 and the name must come from the logical
        // id or the label.
        quint32 usage = 0;
        if (platform == KeyPlatform::Linux)
            usage = KeyCodes::hidUsageFromEvdev(scanCode);
        else if (platform == KeyPlatform::Windows)
            usage = KeyCodes::hidUsageFromWindowsScanCode(scanCode);
        // The same usage feeds both logicalKeyId and legacyKeyName, so each row checks the whole
        // path a key event takes, not one table on its own.
        const quint64 id = KeyCodes::logicalKeyId(qtKey, Qt::KeyboardModifiers(modifiers), usage);
        QCOMPARE(KeyNames::legacyKeyName(usage, id, label), name);
    }

    // Qt's own label of a key with no row is what goes out.
    void graveFoundByToolkitLabel()
    {
        // The label comes from QKeySequence instead of a literal, so the test also fixes the text
        // Qt gives for Key_QuoteLeft; if that text changed, the name sent would change with it.
        const QString label = QKeySequence(Qt::Key_QuoteLeft).toString();
        const quint32 usage = KeyCodes::hidUsageFromEvdev(41);
        // 0x70035 is one of the usages with no physical row, so the expected "`" can only come
        // from the later fallbacks.
        QCOMPARE(usage, 0x70035u);
        QCOMPARE(KeyNames::legacyKeyName(usage, KeyCodes::logicalKeyId(Qt::Key_QuoteLeft, {}, usage), label), QStringLiteral("`"));
    }

    // Every physical key either platform table knows has one usage in each,
    // so a left and a right modifier are never confused.
    void scanCodeTablesAgree_data()
    {
        QTest::addColumn<quint32>("evdev");
        QTest::addColumn<quint32>("windows");
        QTest::addColumn<quint32>("usage");
        // Windows scan codes of extended keys are 0x100 above their base key: left ctrl 0x1d and
        // right ctrl 0x11d, enter 0x1c and keypad enter 0x11c, while the evdev codes for such
        // pairs simply differ, 29 and 97.
        QTest::newRow("escape") << 1u << 0x01u << 0x70029u;
        QTest::newRow("left ctrl") << 29u << 0x1du << 0x700e0u;
        QTest::newRow("right ctrl") << 97u << 0x11du << 0x700e4u;
        QTest::newRow("left shift") << 42u << 0x2au << 0x700e1u;
        QTest::newRow("right shift") << 54u << 0x36u << 0x700e5u;
        QTest::newRow("left meta") << 125u << 0x15bu << 0x700e3u;
        QTest::newRow("right meta") << 126u << 0x15cu << 0x700e7u;
        QTest::newRow("enter") << 28u << 0x1cu << 0x70028u;
        QTest::newRow("keypad enter") << 96u << 0x11cu << 0x70058u;
        QTest::newRow("keypad slash") << 98u << 0x135u << 0x70054u;
        QTest::newRow("slash") << 53u << 0x35u << 0x70038u;
        QTest::newRow("f11") << 87u << 0x57u << 0x70044u;
        QTest::newRow("delete") << 111u << 0x153u << 0x7004cu;
        QTest::newRow("keypad period") << 83u << 0x53u << 0x70063u;
        // Pause is 0x45 on Windows while num lock in the legacyKeyName rows is 0x145, so the 0x100
        // offset cannot be inferred from the base code alone.
        QTest::newRow("pause") << 119u << 0x45u << 0x70048u;
        QTest::newRow("sleep") << 142u << 0x15fu << 0x10082u;
    }

    void scanCodeTablesAgree()
    {
        QFETCH(quint32, evdev);
        QFETCH(quint32, windows);
        QFETCH(quint32, usage);
        QCOMPARE(KeyCodes::hidUsageFromEvdev(evdev), usage);
        QCOMPARE(KeyCodes::hidUsageFromWindowsScanCode(windows), usage);
    }

    void unknownScanCodes()
    {
        // Both translators return 0 for an unknown code, whether it is 0 or far out of range;
        // legacyKeyName then falls through to the logical id, as the 999 row shows.
        QCOMPARE(KeyCodes::hidUsageFromEvdev(0), 0u);
        QCOMPARE(KeyCodes::hidUsageFromEvdev(100000), 0u);
        QCOMPARE(KeyCodes::hidUsageFromWindowsScanCode(0), 0u);
        QCOMPARE(KeyCodes::hidUsageFromWindowsScanCode(0x1ff), 0u);
    }

    void platformKeyCodes_data()
    {
        QTest::addColumn<KeyPlatform>("platform");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<PlatformKeyCodes>("codes");
        // Windows and Linux pass the virtual key and scan code through unchanged.
        QTest::newRow("windows") << KeyPlatform::Windows << 0x41u << 0x1eu << PlatformKeyCodes {0x41, 0x1e};
        QTest::newRow("linux") << KeyPlatform::Linux << 0x61u << 38u << PlatformKeyCodes {0x61, 38};
        // Android keeps virtual key 29 but turns scan code 30 into 38.
        QTest::newRow("android") << KeyPlatform::Android << 29u << 30u << PlatformKeyCodes {29, 38};
        // macOS yields 0 for both codes whatever the input, while Other yields -1 for both, which
        // keeps it distinct from a zero code.
        QTest::newRow("macos") << KeyPlatform::MacOs << 0u << 12u << PlatformKeyCodes {0, 0};
        QTest::newRow("other") << KeyPlatform::Other << 0x41u << 0x1eu << PlatformKeyCodes {-1, -1};
    }

    void platformKeyCodes()
    {
        QFETCH(KeyPlatform, platform);
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, scanCode);
        QFETCH(PlatformKeyCodes, codes);
        QCOMPARE(KeyCodes::platformKeyCodes(platform, virtualKey, scanCode), codes);
    }

    void lockModes_data()
    {
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<int>("modes");
        // Caps is 2, num 4 and scroll 8, and states combine by adding bits: caps and scroll give 2
        // + 8 = 10, all three 14. No row sets the value 1.
        QTest::newRow("all off") << false << false << false << 0;
        QTest::newRow("caps") << true << false << false << 2;
        QTest::newRow("num") << false << true << false << 4;
        QTest::newRow("scroll") << false << false << true << 8;
        QTest::newRow("caps and scroll") << true << false << true << 10;
        QTest::newRow("all on") << true << true << true << 14;
    }

    void lockModes()
    {
        QFETCH(bool, caps);
        QFETCH(bool, num);
        QFETCH(bool, scroll);
        QFETCH(int, modes);
        QCOMPARE(KeyCodes::lockModes(caps, num, scroll), modes);
    }

    void buttonName_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("name");
        QTest::newRow("left") << 1 << "left";
        QTest::newRow("right") << 2 << "right";
        QTest::newRow("wheel") << 4 << "wheel";
        QTest::newRow("back") << 8 << "back";
        QTest::newRow("forward") << 16 << "forward";
        // A name is given only when exactly one known bit is set; 0, left plus right (3) and the
        // unknown bit 32 all give an empty string.
        QTest::newRow("none") << 0 << "";
        QTest::newRow("left and right") << 3 << "";
        QTest::newRow("unknown bit") << 32 << "";
    }

    void buttonName()
    {
        QFETCH(int, bits);
        QFETCH(QString, name);
        QCOMPARE(MouseMessages::buttonName(bits), name);
    }

    void mouseMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("golden");
        // A default-constructed ModifierKeys adds no modifier fields, as every row that passes
        // none shows.
        const ModifierKeys none;
        // buttonOrMove writes buttons, type, x and y in that order, each as a quoted string, then
        // appends a "true" field only for each modifier that is set.
        QTest::newRow("left down with ctrl") << MouseMessages::buttonOrMove(1, "down", 0, 0, modifiersOf("c"))
                                             << R"({"buttons":"left","type":"down","x":"0","y":"0","ctrl":"true"})";
        QTest::newRow("move with left held") << MouseMessages::buttonOrMove(1, "", 12, 34, none)
                                             << R"({"buttons":"left","type":"","x":"12","y":"34"})";
        // With no buttons held the buttons field is empty, and negative coordinates are written as
        // "-3".
        QTest::newRow("move, no button") << MouseMessages::buttonOrMove(0, "", -3, 7, none)
                                         << R"({"buttons":"","type":"","x":"-3","y":"7"})";
        // The modifier fields keep the fixed order ctrl, shift, alt, command, whatever order the
        // flags were given in.
        QTest::newRow("all modifiers in order") << MouseMessages::buttonOrMove(2, "up", 0, 0, modifiersOf("mascx"))
                                                << R"({"buttons":"right","type":"up","x":"0","y":"0","ctrl":"true","shift":"true","alt":"true","command":"true"})";
        // buttonByName puts type before buttons and writes no coordinates.
        QTest::newRow("by name") << MouseMessages::buttonByName("down", MouseButtons::left, none)
                                 << R"({"type":"down","buttons":"left"})";
        QTest::newRow("by name, wheel up with shift") << MouseMessages::buttonByName("up", MouseButtons::wheel, modifiersOf("s"))
                                                      << R"({"type":"up","buttons":"wheel","shift":"true"})";
        QTest::newRow("cursor move") << MouseMessages::cursorMove(12, 34, none) << R"({"x":"12","y":"34"})";
        // Fractional coordinates are truncated toward zero: 12.9 becomes 12 and -34.9 becomes -34,
        // not -35.
        QTest::newRow("cursor move truncated") << MouseMessages::cursorMove(12.9, -34.9, modifiersOf("a"))
                                               << R"({"x":"12","y":"-34","alt":"true"})";
        QTest::newRow("scroll step") << MouseMessages::scrollStep("123456789", 3, none)
                                     << R"({"id":"123456789","type":"wheel","y":"3"})";
        // An empty peer id is still written as "id":"" rather than left out.
        QTest::newRow("scroll step, no peer id") << MouseMessages::scrollStep("", -1, modifiersOf("m"))
                                                 << R"({"id":"","type":"wheel","y":"-1","command":"true"})";
        // Wheel and trackpad texts use ", " and ": " separators and carry no modifiers; since the
        // comparison is exact, that spacing is part of the protocol.
        QTest::newRow("wheel, spaced") << MouseMessages::wheel(0, -1) << R"({"type": "wheel", "x": "0", "y": "-1"})";
        QTest::newRow("trackpad, spaced") << MouseMessages::trackpad(1, 0) << R"({"type": "trackpad", "x": "1", "y": "0"})";
    }

    void mouseMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, golden);
        QCOMPARE(text, golden);
    }

    // A peer id is the peer's to choose; it must not break the message.
    void scrollStepQuotesPeerId()
    {
        QCOMPARE(MouseMessages::scrollStep(QStringLiteral("a\"b\\"), 1, {}), QStringLiteral("{\"id\":\"a\\\"b\\\\\",\"type\":\"wheel\",\"y\":\"1\"}"));
    }

    void wheelStep_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<int>("step");
        // The sign is inverted, positive delta giving -1 and negative +1, and the size is not
        // scaled: 3.0 and 120.0 both give -1, while any delta shown below 1 in magnitude gives 0.
        QTest::newRow("notch down") << 120.0 << -1;
        QTest::newRow("notch up") << -120.0 << 1;
        QTest::newRow("small positive") << 3.0 << -1;
        QTest::newRow("below one") << 0.7 << 0;
        QTest::newRow("below minus one") << -0.7 << 0;
        QTest::newRow("zero") << 0.0 << 0;
    }

    void wheelStep()
    {
        QFETCH(double, delta);
        QFETCH(int, step);
        QCOMPARE(MouseMessages::wheelStep(delta), step);
    }

    void pointerEventToCore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("golden");
        // The core format is compact JSON whose numbers are not quoted, unlike the mouse messages;
        // "k" holds the kind and "v" a nested object with its own "t" and "v".
        QTest::newRow("scale") << PointerEventToCore("touch", "scale", 500).toJson()
                               << R"({"k":"touch","v":{"t":"scale","v":500}})";
        // A zero scale is still sent as a full event.
        QTest::newRow("scale end") << PointerEventToCore("touch", "scale", 0).toJson()
                                   << R"({"k":"touch","v":{"t":"scale","v":0}})";
        QTest::newRow("negative scale") << PointerEventToCore("touch", "scale", -20).toJson()
                                        << R"({"k":"touch","v":{"t":"scale","v":-20}})";
        // A QPoint becomes an {"x","y"} object of numbers; modifiers are appended at the top level
        // after "v" as quoted "true", ctrl before shift even though the flags list shift first.
        QTest::newRow("pan start with modifiers") << PointerEventToCore("touch", "pan_start", QPoint(10, -2)).toJson(modifiersOf("cs"))
                                                  << R"({"k":"touch","v":{"t":"pan_start","v":{"x":10,"y":-2}},"ctrl":"true","shift":"true"})";
        QTest::newRow("pan update") << PointerEventToCore("touch", "pan_update", QPoint(1, 0)).toJson()
                                    << R"({"k":"touch","v":{"t":"pan_update","v":{"x":1,"y":0}}})";
    }

    void pointerEventToCore()
    {
        QFETCH(QString, text);
        QFETCH(QString, golden);
        QCOMPARE(text, golden);
    }

    // Each row follows the one before on the same model.
    void getMouseEvent_data()
    {
        QTest::addColumn<QList<int>>("eventBits");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<QStringList>("results");
        // Releasing with bits 0 reports mouseup with buttons 1, the button that was released, not
        // the new empty state.
        QTest::newRow("left press, move, release")
            << QList<int> {1, 1, 0} << QStringList {"mousedown", "mousemove", "mouseup"}
            << QList<int> {1, 1, 1} << QStringList {"mousedown", "mousemove", "mouseup"};
        // Trace: bits 1 gives mousedown 1; bits 3 after 1 adds bit 2, so "mousemove" becomes
        // mousedown 2; 3 again is a plain move with 3; bits 1 after 3 drops bit 2, giving mouseup
        // 2.
        QTest::newRow("right pressed and released while moving with left")
            << QList<int> {1, 3, 3, 1} << QStringList {"mousedown", "mousemove", "mousemove", "mousemove"}
            << QList<int> {1, 2, 3, 2} << QStringList {"mousedown", "mousedown", "mousemove", "mouseup"};
        // With no buttons held and none changing, moves stay mousemove with buttons 0.
        QTest::newRow("hover without buttons")
            << QList<int> {0, 0} << QStringList {"mousemove", "mousemove"}
            << QList<int> {0, 0} << QStringList {"mousemove", "mousemove"};
        QTest::newRow("back button")
            << QList<int> {8, 0} << QStringList {"mousedown", "mouseup"}
            << QList<int> {8, 8} << QStringList {"mousedown", "mouseup"};
    }

    void getMouseEvent()
    {
        QFETCH(QList<int>, eventBits);
        QFETCH(QStringList, types);
        QFETCH(QList<int>, buttons);
        QFETCH(QStringList, results);
        // One model per row, so the button state carries from each call to the next within a row
        // but never across rows.
        InputModel model {{}};
        for (int i = 0; i < eventBits.size(); ++i) {
            // The returned type is derived from the change between these bits and the model's last
            // bits, so the given type can be replaced, as the "mousemove" calls that come back as
            // mousedown or mouseup show.
            const MouseEvent event = model.getMouseEvent(eventBits[i], types[i]);
            QCOMPARE(event.buttons, buttons[i]);
            QCOMPARE(event.type, results[i]);
            // After each call the model keeps the raw bits it was given, which the next call
            // compares against.
            QCOMPARE(model.lastButtons(), eventBits[i]);
        }
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the tests need no display; the moc include
// supplies the meta-object code the Q_OBJECT class in this .cpp needs for its slots to be found.
QTEST_GUILESS_MAIN(TestInputEncoding)
#include "test_input_encoding.moc"
