#include "client_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <functional>

namespace {

// Files above this size fail outright rather than being read in part.
constexpr qint64 kMaxSettingsFile = 4 * 1024 * 1024;

// Changes a JSON object file in place: owner-only, written whole or not at
// all, under the lock the stand-in core takes for its own files.
bool updateJsonFile(const QString& path, const std::function<void(QJsonObject&)>& change, bool coreLock, QString* error)
{
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create ") + info.absolutePath();
        return false;
    }
    // This runs on every update, so an existing folder is also set back to owner-only.
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The lock is taken only for the core's files (coreLock true). For the preferences file the
    // object is made but never locked.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (coreLock) {
        // A lock file older than 10 s counts as stale and is taken over, and tryLock waits at most
        // 10 s for a live one.
        lock.setStaleLockTime(10000);
        if (!lock.tryLock(10000)) {
            *error = QStringLiteral("cannot lock ") + path;
            return false;
        }
    }
    QJsonObject data;
    QFile in(path);
    // A missing file is not an error: data stays empty and the change creates the file.
    if (in.open(QIODevice::ReadOnly)) {
        if (in.size() > kMaxSettingsFile) {
            *error = path + QStringLiteral(" is too large to be a settings file");
            return false;
        }
        // Content that does not parse as a JSON object counts as an empty object.
        data = QJsonDocument::fromJson(in.read(kMaxSettingsFile)).object();
        in.close();
    }
    const QJsonObject before = data;
    change(data);
    // With nothing changed nothing is written. A repeated point, or a forget with nothing to
    // remove, leaves the file untouched.
    if (data == before)
        return true;
    // QSaveFile writes a temporary file and renames it only on commit, so a failed write leaves
    // the previous content in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The core's files are written compact and the preferences file indented.
    out.write(QJsonDocument(data).toJson(coreLock ? QJsonDocument::Compact : QJsonDocument::Indented));
    if (!out.commit()) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

bool isLoopbackAddress(const QString& text)
{
    const QUrl url(text.trimmed());
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

// The preferences entries that point sets and forget clears.
const char* const kPreferenceKeys[] = {"account-api-server", "config-server"};

} // namespace

ClientSettings::ClientSettings(QString preferencesPath, QString coreStateDir) :
    preferencesPath_(std::move(preferencesPath)), coreStateDir_(std::move(coreStateDir))
{
}

QString ClientSettings::defaultPreferencesPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vantiro/preferences.json");
}

QString ClientSettings::defaultCoreStateDir()
{
    // Where the stand-in core keeps its state, by the same rule.
    const QByteArray dir = qgetenv("TESSARO_STATE_DIR");
    if (!dir.isEmpty())
        return QFile::decodeName(dir);
    const QByteArray xdg = qgetenv("XDG_STATE_HOME");
    if (!xdg.isEmpty())
        return QFile::decodeName(xdg) + QStringLiteral("/vantiro");
    return QDir::homePath() + QStringLiteral("/.local/state/vantiro");
}

// All three server settings get the same fully encoded address, and the token replaces whatever
// access_token held.
bool ClientSettings::point(const QUrl& base, const QString& token, QString* error) const
{
    const QString address = base.toString(QUrl::FullyEncoded);
    return updateJsonFile(
               preferencesPath_,
               [&](QJsonObject& o) {
                   for (const char* key : kPreferenceKeys)
                       o.insert(QLatin1String(key), address);
               },
               false, error)
        && updateJsonFile(
               coreStateDir_ + QStringLiteral("/options.json"),
               [&](QJsonObject& o) { o.insert(QStringLiteral("api-server"), address); }, true, error)
        && updateJsonFile(
               coreStateDir_ + QStringLiteral("/local.json"),
               [&](QJsonObject& o) { o.insert(QStringLiteral("access_token"), token); }, true, error);
}

bool ClientSettings::forget(const QString& token, QString* error) const
{
    // Only values that point at a loopback server are removed, so a setting already aimed at
    // another server is kept.
    const auto dropLoopback = [](QJsonObject& o, const QString& key) {
        if (o.contains(key) && isLoopbackAddress(o.value(key).toString()))
            o.remove(key);
    };
    return updateJsonFile(
               preferencesPath_,
               [&](QJsonObject& o) {
                   for (const char* key : kPreferenceKeys)
                       dropLoopback(o, QLatin1String(key));
               },
               false, error)
        && updateJsonFile(
               coreStateDir_ + QStringLiteral("/options.json"),
               [&](QJsonObject& o) { dropLoopback(o, QStringLiteral("api-server")); }, true, error)
        && updateJsonFile(
               coreStateDir_ + QStringLiteral("/local.json"),
               [&](QJsonObject& o) {
                   // An empty token never matches. The token is replaced with an empty string
                   // rather than removed.
                   if (!token.isEmpty() && o.value(QStringLiteral("access_token")).toString() == token)
                       o.insert(QStringLiteral("access_token"), QString());
               },
               true, error);
}
