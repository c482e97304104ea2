#pragma once

#include <QColor>
#include <QIcon>
#include <QVariant>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QTimer;

// The shell's helpers that every window instance shares: UI texts, the
// option encodings, the compatible UI mode, toasts and small formatters.

// The root view of this instance: toasts and dialogs hang on it, and the
// window's logical size is read from it. Set once the root window exists.
inline QPointer<QWidget> globalKey;

// The program runs on the desktop only.
inline constexpr bool isMobile = false;

// The inset of the drag-to-resize areas, zero on every side in both modes.
inline const QMargins kDragToResizeAreaPadding{0, 0, 0, 0};

// The locales offered to the UI, in order (language and, where given, country).
QStringList supportedLocales();

// Every UI text goes through here: the core localises English keys and
// hands back texts it has no entry for (Chinese texts, core messages)
// unchanged. "Failed to ...: ..." is translated piece by piece.
QString translate(const QString& text);

// Boolean options as the core stores them; the key decides the encoding.
QString bool2option(const QString& key, bool value);
bool option2bool(const QString& key, const QString& value);
// Whether new connections open as tabs of one window.
bool mainGetLocalBoolOptionSync();

// Windows generations, oldest first.
enum class WindowsTarget { xp, vista, w7, w8, w8_1, w10, w11 };
WindowsTarget windowsTargetFromBuild(int buildNumber);
QString windowsTargetName(WindowsTarget target); // "WindowsTarget.w7"
// The build number read during start-up (0 off Windows).
int osBuildNumber();
// Keep the system's own title bar and frame: on Windows 7 builds only.
bool kUseCompatibleUiMode();
bool useCompatibleUiModeFor(int buildNumber);

// A two-second message near the bottom of the root view; nothing when the
// view does not exist yet. The text is shown as given (callers translate).
void showToast(const QString& message);

// "1.50 KB" and the like, two decimals, binary units up to GB.
QString readableFileSize(double size);

// Blanks become no-break spaces so names do not wrap.
QString nonBreaking(const QString& text);

// Negative when version is older than 1.2.0 (compared by the core).
qint64 version_cmp(const QString& version);

// A colour for an address-book tag name, avoiding colours in use.
QColor str2color2(const QString& name, const QList<quint32>& used = {});

// Runs callback on the next turn of the event loop and then every period;
// stopping the returned timer stops the periodic runs only.
QTimer* periodic_immediate(std::chrono::milliseconds period, std::function<QCoro::Task<>()> callback,
                           QObject* parent = nullptr);

// Lets the core run its incoming-connection service.
void start_service();

// The header of the API-server requests; the token is never printed.
QMap<QString, QString> getHttpHeaders();

// The platform's picture ("Mac OS", "Linux", "Android", anything else:
// Windows) at size x size; an empty name gives an empty, transparent box.
QString platformImageAsset(const QString& platform);
QPixmap getPlatformImage(const QString& platform, int size);

enum class PixelFormat { rgba8888, bgra8888 };
// Copies raw, tightly packed pixels into an image of their own size; the
// caller may reuse its buffer once onPixelsCopied has run.
QImage decodeImageFromPixels(const QByteArray& pixels, int width, int height, PixelFormat format,
                             const std::function<void()>& onPixelsCopied = {});

// The picture of drive entries in the file lists, decoded once.
const QImage& iconHardDrive();

// Small views; each is a new widget the caller places.
namespace rx {
template <class T>
class Observable;
}
// The unread count in a red circle; nothing while the count (none: 0) is below 1.
QWidget* unreadMessageCountBuilder(rx::Observable<int>* count, int size = 16, int fontSize = 10);
// The icon (default: a chat bubble) with a small unread badge on its top-right corner.
QWidget* unreadTopRightBuilder(rx::Observable<int>* count, const QIcon& icon = {});
// The child under the guard against pointer input driven by a peer.
QWidget* buildRemoteBlock(QWidget* child, std::function<QCoro::Task<bool>()> use = {});
// An empty box until value is there, then builder(value).
QWidget* futureBuilder(QCoro::Task<QVariant> value, std::function<QWidget*(const QVariant&)> builder);

// Copies a peer's fingerprint and says so; an empty one only says there is none.
void onCopyFingerprint(const QString& fingerprint);
