/*
 * Shared helpers for every shell window, most of which go through the core's FFI binding: UI texts
 * are translated by the core, option values are read and written there, and the build number and
 * version numbers come from it too. Boolean options are stored in three encodings chosen by the
 * key, and option2bool reads back exactly what bool2option writes. A Windows build number maps to
 * a generation, and the compatible UI mode turns on only for Windows 7 builds. Toasts are labels
 * placed on the root widget `globalKey` that delete themselves. The rest are stateless formatters,
 * tag colours, platform pictures and a pixel-buffer decoder.
 */
#include "common.h"

#include "platform_ffi.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QtDebug>

#include <array>
#include <utility>

// The shell's pictures live in this static library; register them once.
static void initShellAssets()
{
    Q_INIT_RESOURCE(assets);
}
namespace {
// Initialising this constant at namespace scope runs initShellAssets during static initialisation,
// so the resources are registered before any ":/assets/..." path is opened. The comma operator
// drops the void result and yields true.
const bool kAssetsReady = (initShellAssets(), true);
} // namespace

QStringList supportedLocales()
{
    return {QStringLiteral("en-US"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("zh-SG"),
            QStringLiteral("fr"),    QStringLiteral("de"),    QStringLiteral("it"),    QStringLiteral("ja"),
            QStringLiteral("cs"),    QStringLiteral("pl"),    QStringLiteral("ko"),    QStringLiteral("hu"),
            QStringLiteral("pt"),    QStringLiteral("ru"),    QStringLiteral("sk"),    QStringLiteral("id"),
            QStringLiteral("da"),    QStringLiteral("eo"),    QStringLiteral("tr"),    QStringLiteral("vi"),
            QStringLiteral("kz"),    QStringLiteral("es")};
}

QString translate(const QString& text)
{
    static const QString sep = QStringLiteral(": ");
    // "Failed to connect: timeout" becomes translate("Failed to connect") + ": " +
    // translate("timeout"). No split piece contains ": ", so the recursion is one level deep.
    if (text.startsWith(QLatin1String("Failed to")) && text.contains(sep)) {
        QStringList parts = text.split(sep);
        for (QString& p : parts)
            p = translate(p);
        return parts.join(sep);
    }
    // Every other text goes to the core whole, together with the current locale name.
    return platformFFI().ffiBind.translate(text, localeName());
}

namespace {

// These are the keys that are off unless set: "Y" means on, and an empty value means off.
bool isYesFamily(const QString& key)
{
    return key.startsWith(QLatin1String("allow-")) || key == QLatin1String("stop-service")
        || key == QLatin1String("direct-server") || key == QLatin1String("stop-rendezvous-service")
        || key == QLatin1String("force-always-relay");
}

} // namespace

// "enable-" keys are on by default, so true is stored as empty and false as "N". Yes-family keys
// store "Y" or empty. Every other key stores an explicit "Y" or "N".
QString bool2option(const QString& key, bool value)
{
    if (key.startsWith(QLatin1String("enable-")))
        return value ? QString() : QStringLiteral("N");
    if (isYesFamily(key))
        return value ? QStringLiteral("Y") : QString();
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

// This is the inverse of bool2option. For "enable-" keys and other keys, anything but "N" reads as
// true, including empty. For yes-family keys only "Y" reads as true, so option2bool("allow-x", "")
// is false while option2bool("enable-x", "") is true.
bool option2bool(const QString& key, const QString& value)
{
    if (key.startsWith(QLatin1String("enable-")))
        return value != QLatin1String("N");
    if (isYesFamily(key))
        return value == QLatin1String("Y");
    return value != QLatin1String("N");
}

bool mainGetLocalBoolOptionSync()
{
    static const QString key = QStringLiteral("enable-open-new-connections-in-tabs");
    // Because the key starts with "enable-", an unset (empty) option reads as true.
    return option2bool(key, platformFFI().ffiBind.mainGetLocalOption(key));
}

// The thresholds are checked newest first and the first match wins. 7601 gives w7, while 7600
// falls to vista. 9200 to 9599 gives w8. Anything below 6002, including 0 and negative numbers,
// gives xp.
WindowsTarget windowsTargetFromBuild(int b)
{
    if (b >= 22000)
        return WindowsTarget::w11;
    if (b >= 10240)
        return WindowsTarget::w10;
    if (b >= 9600)
        return WindowsTarget::w8_1;
    if (b >= 9200)
        return WindowsTarget::w8;
    if (b >= 7601)
        return WindowsTarget::w7;
    if (b >= 6002)
        return WindowsTarget::vista;
    return WindowsTarget::xp;
}

QString windowsTargetName(WindowsTarget t)
{
    // The array order must match the order of WindowsTarget's enumerators, because the enum value
    // is the index. For example, w8_1 is 4 and gives "WindowsTarget.w8_1".
    static const std::array<const char*, 7> names{"xp", "vista", "w7", "w8", "w8_1", "w10", "w11"};
    return QStringLiteral("WindowsTarget.") + QLatin1String(names[static_cast<size_t>(t)]);
}

int osBuildNumber()
{
    return platformFFI().osBuildNumber();
}

// Build 7601 gives true. Build 7600 maps to vista and 9200 maps to w8, so both give false.
bool useCompatibleUiModeFor(int buildNumber)
{
    // The list of compatible generations holds Windows 7 alone. Off Windows
    // the number is 0 and the mode stays off.
    return buildNumber > 0 && windowsTargetFromBuild(buildNumber) == WindowsTarget::w7;
}

bool kUseCompatibleUiMode()
{
    return useCompatibleUiModeFor(osBuildNumber());
}

void showToast(const QString& message)
{
    // globalKey is a QPointer, so it reads null before the root is set and after the root is
    // destroyed. The toast is then dropped without a sound.
    QWidget* root = globalKey;
    if (!root)
        return;
    // As a child of root, the label is positioned in root's coordinates and is deleted with root
    // if root goes first.
    auto* toast = new QLabel(message, root);
    toast->setObjectName(QStringLiteral("toast"));
    // Clicks pass through to the widgets beneath the toast.
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->setAlignment(Qt::AlignCenter);
    toast->setStyleSheet(QStringLiteral("QLabel#toast { color: white; background-color: rgba(0,0,0,102);"
                                        " border-radius: 4px; padding: 10px 18px; font-size: 14pt; font-weight: 300; }"));
    // The label must be sized before its width and height are read, or the placement below would
    // use the default size.
    toast->adjustSize();
    // Alignment (0, 0.8): centred horizontally, 80 % of the way from the
    // middle to the bottom edge.
    const int x = (root->width() - toast->width()) / 2;
    // With a root height of 600 and a toast height of 40: cy = 300 + 0.8 × 560 / 2 = 524. The top
    // edge is then 504 and the bottom edge 544.
    const double cy = root->height() / 2.0 + 0.8 * (root->height() - toast->height()) / 2.0;
    toast->move(x, int(cy - toast->height() / 2.0));
    toast->show();
    toast->raise();
    // The label is the timer's context, so if root has already deleted it, the pending deletion is
    // simply dropped.
    QTimer::singleShot(2000, toast, &QObject::deleteLater);
}

QString readableFileSize(double size)
{
    constexpr double kb = 1024.0;
    constexpr double mb = 1048576.0;
    constexpr double gb = 1073741824.0;
    if (size < kb)
        return QString::number(size, 'f', 2) + QStringLiteral(" B");
    if (size < mb)
        return QString::number(size / kb, 'f', 2) + QStringLiteral(" KB");
    if (size < gb)
        return QString::number(size / mb, 'f', 2) + QStringLiteral(" MB");
    return QString::number(size / gb, 'f', 2) + QStringLiteral(" GB");
}

QString nonBreaking(const QString& text)
{
    QString out = text;
    // U+00A0 is the no-break space.
    out.replace(QLatin1Char(' '), QChar(0x00A0));
    return out;
}

qint64 version_cmp(const QString& version)
{
    auto& core = platformFFI().ffiBind;
    // The result is zero for "1.2.0" itself. Its sign follows the ordering of the core's version
    // numbers.
    return core.versionToNumber(version) - core.versionToNumber(QStringLiteral("1.2.0"));
}

namespace {

// Primary shades of the material palette, pink at shade 200.
const std::array<std::pair<const char*, quint32>, 12> kNamePalette{{
    {"red", 0xFFF44336},
    {"green", 0xFF4CAF50},
    {"blue", 0xFF2196F3},
    {"orange", 0xFFFF9800},
    {"purple", 0xFF9C27B0},
    {"grey", 0xFF9E9E9E},
    {"cyan", 0xFF00BCD4},
    {"lime", 0xFFCDDC39},
    {"teal", 0xFF009688},
    {"pink", 0xFFF48FB1},
    {"indigo", 0xFF3F51B5},
    {"brown", 0xFF795548},
}};
constexpr quint32 kYellow = 0xFFFFEB3B;

} // namespace

// A case-insensitive exact match on one of the 12 palette names, or on "yellow", wins even if that
// colour is in used. Otherwise the UTF-16 units of the original-case name are summed, mod 12. For
// example, "ab" gives 97 + 98 = 195, and 195 % 12 = 3, which is orange. If that colour is taken,
// the first unused palette entry replaces it. If all 12 are taken, the hashed colour stays. Yellow
// is never picked by the hash.
QColor str2color2(const QString& name, const QList<quint32>& used)
{
    const QString lower = name.toLower();
    for (const auto& [n, c] : kNamePalette) {
        if (lower == QLatin1String(n))
            return QColor::fromRgba(c);
    }
    if (lower == QLatin1String("yellow"))
        return QColor::fromRgba(kYellow);
    quint64 sum = 0;
    for (QChar ch : name)
        sum += ch.unicode();
    quint32 colour = kNamePalette[sum % kNamePalette.size()].second;
    if (used.contains(colour)) {
        for (const auto& [n, c] : kNamePalette) {
            if (!used.contains(c)) {
                colour = c;
                break;
            }
        }
    }
    return QColor::fromRgba(colour);
}

// Both lambdas hold their own copy of callback. The first run is queued apart from the timer, so
// stopping or deleting the timer cannot cancel it. With no parent, the caller owns the timer.
QTimer* periodic_immediate(std::chrono::milliseconds period, std::function<QCoro::Task<>()> callback, QObject* parent)
{
    QTimer::singleShot(0, [callback] { callback(); });
    auto* timer = new QTimer(parent);
    timer->setInterval(period);
    QObject::connect(timer, &QTimer::timeout, timer, [callback] { callback(); });
    timer->start();
    return timer;
}

void start_service()
{
    // Clearing "stop-service" to empty reads back as false, because it is a yes-family key.
    platformFFI().ffiBind.mainSetOption(QStringLiteral("stop-service"), QString());
}

QMap<QString, QString> getHttpHeaders()
{
    const QString token = platformFFI().ffiBind.mainGetLocalOption(QStringLiteral("access_token"));
    // The token is read on each call. An unset token still yields the "Bearer " prefix.
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
}

QString platformImageAsset(const QString& platform)
{
    // Matching is case-sensitive, and any unlisted name, "Windows" included, falls to win.svg.
    QString shortName = QStringLiteral("win");
    if (platform == QLatin1String("Mac OS"))
        shortName = QStringLiteral("mac");
    else if (platform == QLatin1String("Linux"))
        shortName = QStringLiteral("linux");
    else if (platform == QLatin1String("Android"))
        shortName = QStringLiteral("android");
    return QStringLiteral(":/assets/") + shortName + QStringLiteral(".svg");
}

QPixmap getPlatformImage(const QString& platform, int size)
{
    QPixmap pixmap(size, size);
    // The fill makes the area that the SVG leaves undrawn see-through.
    pixmap.fill(Qt::transparent);
    if (platform.isEmpty())
        return pixmap;
    QSvgRenderer renderer(platformImageAsset(platform));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QImage decodeImageFromPixels(const QByteArray& pixels, int width, int height, PixelFormat format,
                             const std::function<void()>& onPixelsCopied)
{
    // The needed byte count is computed in qint64 so large dimensions cannot overflow int; for
    // example, 1920 × 1080 needs 8294400 bytes. The callback still runs on this early return, so
    // the caller can release its buffer either way.
    if (width <= 0 || height <= 0 || pixels.size() < qint64(width) * height * 4) {
        if (onPixelsCopied)
            onPixelsCopied();
        return {};
    }
    // RGB32/ARGB32 hold BGRA in memory on little-endian machines.
    const QImage::Format f = format == PixelFormat::rgba8888 ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
    // The wrapping QImage does not own the bytes, so copy() makes the deep copy that lets the
    // caller reuse its buffer. The stride is width × 4 (tightly packed rows), and any extra
    // trailing bytes are ignored.
    QImage image = QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, width * 4, f).copy();
    if (onPixelsCopied)
        onPixelsCopied();
    return image;
}

void onCopyFingerprint(const QString& fingerprint)
{
    // The clipboard is left untouched in this case.
    if (fingerprint.isEmpty()) {
        showToast(translate(QStringLiteral("no fingerprints")));
        return;
    }
    QGuiApplication::clipboard()->setText(fingerprint);
    // The fingerprint line itself is not translated; only "Copied" is.
    showToast(fingerprint + QStringLiteral("\n") + translate(QStringLiteral("Copied")));
}
