#include "display_check.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <xcb/xcb.h>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A value of Qt's own arguments ("-platform x", "--display x"), which it
// takes wherever they are; empty when not given.
std::string argument(int argc, char** argv, std::string_view name)
{
    std::string value;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a(argv[i]);
        if (a.substr(0, 2) == "--")
            a.remove_prefix(1);
        if (a.size() == name.size() + 1 && a[0] == '-' && a.substr(1) == name)
            value = argv[i + 1];
    }
    return value;
}

// The platforms of a list as Qt takes it ("wayland;xcb", each with
// ":options"), in the order Qt tries them.
std::vector<std::string> platformsOf(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        names.push_back(entry.substr(0, entry.find(':')));
        start = end + 1;
    }
    return names;
}

// Qt's platform plugins as this start would find them: in the folder of
// -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH, and in "platforms" of
// Qt's own plugin folder, of each folder of QT_PLUGIN_PATH and of this
// program's folder.
class InstalledPlatforms {
public:
    InstalledPlatforms(int argc, char** argv)
    {
        std::string own = argument(argc, argv, "platformpluginpath");
        if (own.empty())
            own = env("QT_QPA_PLATFORM_PLUGIN_PATH");
        if (!own.empty())
            folders_ << QString::fromLocal8Bit(own.c_str());
        QStringList pluginFolders {QLibraryInfo::location(QLibraryInfo::PluginsPath)};
        pluginFolders += QString::fromLocal8Bit(env("QT_PLUGIN_PATH").c_str()).split(QDir::listSeparator(), Qt::SkipEmptyParts);
        pluginFolders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        for (const QString& folder : pluginFolders)
            folders_ << folder + QStringLiteral("/platforms");
    }

    // Asked at every start: a plugin's file is named after its platform
    // (libqxcb.so), so only a platform whose file is named otherwise costs
    // the reading of every plugin's description.
    bool has(const std::string& name)
    {
        const QString key = QString::fromStdString(name);
        if (!key.contains(QLatin1Char('/')))
            for (const QString& folder : folders_)
                if (QFileInfo::exists(folder + QStringLiteral("/libq") + key + QStringLiteral(".so")))
                    return true;
        return all().contains(key, Qt::CaseInsensitive);
    }

    // Every platform installed, by the names its plugins give, sorted.
    const QStringList& all()
    {
        if (scanned_)
            return keys_;
        scanned_ = true;
        for (const QString& folder : folders_) {
            for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
                // Read from the file's description; the plugin is not loaded.
                const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
                if (!meta.value(QStringLiteral("IID")).toString().contains(QLatin1String("QPlatformIntegrationFactoryInterface")))
                    continue;
                for (const QJsonValue& k : meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray())
                    if (!keys_.contains(k.toString(), Qt::CaseInsensitive))
                        keys_ << k.toString().toLower();
            }
        }
        keys_.sort();
        return keys_;
    }

private:
    QStringList folders_;
    QStringList keys_;
    bool scanned_ = false;
};

std::string listed(const QStringList& names)
{
    return names.isEmpty() ? std::string("none") : names.join(QStringLiteral(", ")).toStdString();
}

// What can be set to show the window, among the platforms installed here;
// `chosenX11`: the platforms chosen include X11, which DISPLAY then serves.
std::string whatToSet(InstalledPlatforms& installed, bool chosenX11)
{
    std::vector<std::string> ways;
    if (installed.has("xcb"))
        ways.push_back(std::string(chosenX11 ? "start it in a desktop session, or set DISPLAY" : "set QT_QPA_PLATFORM=xcb and DISPLAY")
                       + " to a running X server (DISPLAY=:0; in a Wayland session, its XWayland)");
    if (installed.has("wayland") && !env("WAYLAND_DISPLAY").empty())
        ways.push_back("set QT_QPA_PLATFORM=wayland for the Wayland display of WAYLAND_DISPLAY");
    if (installed.has("offscreen"))
        ways.push_back("set QT_QPA_PLATFORM=offscreen to run it without a screen");
    if (ways.empty())
        return "Qt has no platform here that could show it: install Qt's X11 platform (Debian: libqt5gui5).";
    std::string text;
    for (size_t i = 0; i < ways.size(); ++i)
        text += (i == 0 ? "" : ", or ") + ways[i];
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

} // namespace

std::optional<std::string> noDisplayMessage(int argc, char** argv)
{
    // The platforms as Qt picks them: the argument, else QT_QPA_PLATFORM,
    // else the session's kind (a Wayland session tries Wayland, then X11),
    // else X11.
    std::string chosenBy = "-platform";
    std::string list = argument(argc, argv, "platform");
    if (list.empty()) {
        list = env("QT_QPA_PLATFORM");
        chosenBy = "QT_QPA_PLATFORM";
    }
    if (list.empty()) {
        chosenBy.clear();
        list = env("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    }

    // Qt skips a platform that is not installed, and ends with its advice
    // to reinstall the program when none is left; an installed one other
    // than X11 says itself what it lacks.
    InstalledPlatforms installed(argc, argv);
    const std::string waylandDisplay = env("WAYLAND_DISPLAY");
    bool x11 = false;
    std::vector<std::string> reasons;
    bool named = false;
    for (const std::string& name : platformsOf(list)) {
        if (installed.has(name)) {
            if (name != "xcb")
                return std::nullopt;
            x11 = true;
        } else if (name == "wayland" && !waylandDisplay.empty()) {
            reasons.push_back("Qt's Wayland platform is not installed here, so the Wayland display of WAYLAND_DISPLAY="
                              + waylandDisplay + " cannot be used");
            named = true;
        } else if (!chosenBy.empty() || name == "xcb") {
            reasons.push_back("the platform \"" + name + "\"" + (chosenBy.empty() ? "" : " of " + chosenBy) + " is not installed here");
            named = true;
        }
    }
    if (x11) {
        std::string display = argument(argc, argv, "display");
        if (display.empty())
            display = env("DISPLAY");
        if (display.empty()) {
            reasons.insert(reasons.begin(), "DISPLAY is not set, so there is no X server to show the window on");
        } else {
            // One connection, closed again at once: what Qt's would meet.
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            const bool answers = connection && xcb_connection_has_error(connection) == 0;
            if (connection)
                xcb_disconnect(connection);
            if (answers)
                return std::nullopt;
            reasons.insert(reasons.begin(), "the X server of DISPLAY=" + display + " does not answer, or does not let this program in");
        }
    }
    std::string reason;
    for (const std::string& r : reasons)
        reason += (reason.empty() ? "" : "; ") + r;
    if (named)
        reason += " (Qt's platforms here: " + listed(installed.all()) + ")";
    return "vantiro: no display found: " + reason + ".\n" + whatToSet(installed, x11 || chosenBy.empty()) + "\n";
}
