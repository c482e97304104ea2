#pragma once

#include <Qt>
#include <QtGlobal>

// The platform's and the toolkit's key values in the forms the peer is
// given: HID usages and logical ids for the key names, the platform codes
// for the map mode, the lock keys as bits.
namespace KeyCodes {

// The USB HID usage of a Linux evdev code or of a Windows set-1 scan code
// (0x100 set for extended keys, as Qt's nativeScanCode gives it); 0 when
// no physical key is known for it.
quint32 hidUsageFromEvdev(quint32 code);
quint32 hidUsageFromWindowsScanCode(quint32 scanCode);

// The logical key id of a Qt key. Qt does not tell left from right
// modifiers, so the HID usage of the physical key (0 when unknown) decides
// the side; the keypad keys are told apart by Qt::KeypadModifier. 0 when
// the key has no id, so that it goes by its label.
quint64 logicalKeyId(int qtKey, Qt::KeyboardModifiers modifiers, quint32 usage);

// Which platform's data a key event carries.
enum class KeyPlatform {
    Windows,
    Linux,
    Android,
    MacOs,
    Other
};

struct PlatformKeyCodes {
    int platformCode = -1;
    int positionCode = -1;
    bool operator==(const PlatformKeyCodes&) const = default;
};

// The platform code and the position code of the map mode; -1 and -1 for
// platform data the core does not know.
PlatformKeyCodes platformKeyCodes(KeyPlatform platform, quint32 nativeVirtualKey, quint32 nativeScanCode);

// The lock keys as the map mode sends them: 2 Caps, 4 Num, 8 Scroll Lock.
int lockModes(bool capsLock, bool numLock, bool scrollLock);

} // namespace KeyCodes
