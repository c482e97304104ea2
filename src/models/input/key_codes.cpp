/*
 * Translates native key data into the forms the peer is given: scan codes into USB HID usages
 * through two tables built on first use, Qt keys into 64-bit logical ids, native codes into the
 * map mode's platform and position pair, and lock states into bits. logicalKeyId tries its helpers
 * in a fixed order, so a sided modifier beats a keypad key, which beats a named key, which beats a
 * printable character. Each helper returns 0 for a key it does not know, and 0 is also the final
 * "no id" result. The tables are only read after they are built.
 */
#include "key_codes.h"

#include <QChar>
#include <QHash>

namespace KeyCodes {

namespace {

// Two lookups from native codes to HID usage, both filled from the same entries of
// key_scan_codes.def.
struct ScanCodes {
    QHash<quint32, quint32> evdev;
    QHash<quint32, quint32> windows;
};

const ScanCodes& scanCodes()
{
    // Built once by the lambda on the first call; C++ makes the initialisation of this local
    // static thread-safe. Where the list repeats a code, QHash::insert keeps the later usage.
    static const ScanCodes codes = [] {
        ScanCodes built;
// Every entry gets an evdev mapping; a Windows code of 0 means the key has none and is left out of
// that table.
#define SCAN_CODE(usage, evdevCode, windowsCode) \
    built.evdev.insert(evdevCode, usage);        \
    if (windowsCode != 0)                        \
        built.windows.insert(windowsCode, usage);
#include "key_scan_codes.def"
#undef SCAN_CODE
        return built;
    }();
    return codes;
}

// Groups of the logical ids: named keys, and keys told apart by their place.
constexpr quint64 named = Q_UINT64_C(0x100000000);
// Tag bits above the low 32, and every offset added to them stays below 0x1000, so ids of the two
// groups never collide with each other or with the plain code points that printable keys get.
constexpr quint64 placed = Q_UINT64_C(0x200000000);

// The physical usage is checked first, so a known key fixes the side. Only without it does the Qt
// key decide: Control, Shift, Alt and Meta then get unsided ids, while AltGr and the two Super
// keys reuse the sided ids of usages 0x700e6, 0x700e3 and 0x700e7.
quint64 sidedModifier(int qtKey, quint32 usage)
{
    switch (usage) {
    case 0x700e0:
        return placed + 0x100;
    case 0x700e4:
        return placed + 0x101;
    case 0x700e1:
        return placed + 0x102;
    case 0x700e5:
        return placed + 0x103;
    case 0x700e2:
        return placed + 0x104;
    case 0x700e6:
        return placed + 0x105;
    case 0x700e3:
        return placed + 0x106;
    case 0x700e7:
        return placed + 0x107;
    }
    switch (qtKey) {
    case Qt::Key_Control:
        return placed + 0x1f0;
    case Qt::Key_Shift:
        return placed + 0x1f2;
    case Qt::Key_Alt:
        return placed + 0x1f4;
    case Qt::Key_AltGr:
        return placed + 0x105;
    case Qt::Key_Meta:
        return placed + 0x1f6;
    case Qt::Key_Super_L:
        return placed + 0x106;
    case Qt::Key_Super_R:
        return placed + 0x107;
    }
    return 0;
}

// Reached only when Qt::KeypadModifier is set. Digits run from placed + 0x230, so Key_5 gives
// placed + 0x235; Period and Comma share one id.
quint64 keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return placed + 0x230 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return placed + 0x22a;
    case Qt::Key_Plus:
        return placed + 0x22b;
    case Qt::Key_Minus:
        return placed + 0x22d;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return placed + 0x22e;
    case Qt::Key_Slash:
        return placed + 0x22f;
    case Qt::Key_Enter:
        return placed + 0x20d;
    }
    return 0;
}

// F1 to F12 run from named + 0x801, so Key_F3 gives named + 0x803. Tab and Backtab, Return and
// Enter, and the two Kana keys each share one id, and Sleep alone falls in the placed group.
quint64 namedKey(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return named + 0x801 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return named + 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return named + 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return named + 0x0d;
    case Qt::Key_Escape:
        return named + 0x1b;
    case Qt::Key_Delete:
        return named + 0x7f;
    case Qt::Key_CapsLock:
        return named + 0x104;
    case Qt::Key_Down:
        return named + 0x301;
    case Qt::Key_Left:
        return named + 0x302;
    case Qt::Key_Right:
        return named + 0x303;
    case Qt::Key_Up:
        return named + 0x304;
    case Qt::Key_End:
        return named + 0x305;
    case Qt::Key_Home:
        return named + 0x306;
    case Qt::Key_PageDown:
        return named + 0x307;
    case Qt::Key_PageUp:
        return named + 0x308;
    case Qt::Key_Clear:
        return named + 0x401;
    case Qt::Key_Insert:
        return named + 0x407;
    case Qt::Key_Cancel:
        return named + 0x504;
    case Qt::Key_Execute:
        return named + 0x506;
    case Qt::Key_Help:
        return named + 0x508;
    case Qt::Key_Pause:
        return named + 0x509;
    case Qt::Key_Select:
        return named + 0x50c;
    case Qt::Key_Print:
        return named + 0x608;
    case Qt::Key_Henkan:
        return named + 0x705;
    case Qt::Key_Hangul:
        return named + 0x711;
    case Qt::Key_Hangul_Hanja:
        return named + 0x712;
    case Qt::Key_Hangul_Jeonja:
        return named + 0x713;
    case Qt::Key_Kana_Lock:
    case Qt::Key_Kana_Shift:
        return named + 0x718;
    case Qt::Key_Kanji:
        return named + 0x719;
    case Qt::Key_Menu:
        return named + 0xd2b;
    case Qt::Key_Sleep:
        return placed + 0x002;
    }
    return 0;
}

} // namespace

quint32 hidUsageFromEvdev(quint32 code)
{
    return scanCodes().evdev.value(code, 0);
}

quint32 hidUsageFromWindowsScanCode(quint32 scanCode)
{
    return scanCodes().windows.value(scanCode, 0);
}

quint64 logicalKeyId(int qtKey, Qt::KeyboardModifiers modifiers, quint32 usage)
{
    // Sided modifiers come first, whatever the keypad flag says.
    if (const quint64 modifier = sidedModifier(qtKey, usage))
        return modifier;
    // Order matters: with the keypad flag, Enter gets placed + 0x20d here; without it, Enter falls
    // through to named + 0x0d.
    if (modifiers.testFlag(Qt::KeypadModifier))
        if (const quint64 keypad = keypadKey(qtKey))
            return keypad;
    // Only keys with no named id reach the printable rule below; for example, Qt::Key_A, 0x41,
    // yields 0x61.
    if (const quint64 key = namedKey(qtKey))
        return key;
    // Printable keys go by their lower-case code point; Qt names letters by
    // their capitals.
    if (qtKey >= Qt::Key_Space && qtKey <= 0xff)
        return QChar(qtKey).toLower().unicode();
    // Any other key, such as a Qt key above 0xff with no named id, has no id and goes by its
    // label.
    return 0;
}

// Windows and Linux pass both codes through unchanged. On Android the position code is the scan
// code plus 8, so 30 becomes 38. macOS uses the virtual key for both codes, and any other platform
// gets the {-1, -1} defaults.
PlatformKeyCodes platformKeyCodes(KeyPlatform platform, quint32 nativeVirtualKey, quint32 nativeScanCode)
{
    const int key = int(nativeVirtualKey);
    const int scan = int(nativeScanCode);
    switch (platform) {
    case KeyPlatform::Windows:
    case KeyPlatform::Linux:
        return {key, scan};
    case KeyPlatform::Android:
        return {key, scan + 8};
    case KeyPlatform::MacOs:
        return {key, key};
    case KeyPlatform::Other:
        break;
    }
    return {};
}

int lockModes(bool capsLock, bool numLock, bool scrollLock)
{
    // One bit per lock, so Caps and Num together give 2 | 4 = 6; bit 1 is never set.
    return (capsLock ? 2 : 0) | (numLock ? 4 : 0) | (scrollLock ? 8 : 0);
}

} // namespace KeyCodes
