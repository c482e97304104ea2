/*
 * Turns the launch arguments into a LaunchPlan by checking them in a fixed order: a main-role
 * start first, then "multi_window" with a window id and a JSON object of session arguments, then
 * "--cm", and anything else as the installer. A session window whose id, arguments or type cannot
 * be read becomes a NoView plan, with the reason in whyNoView. instanceContextFor copies the
 * chosen plan into the context the entry point sets. printableLaunchArgs brackets the redacted
 * arguments for printing.
 */
#include "launch_plan.h"

#include "second_start.h"
#include "url_link_args.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

LaunchPlan planLaunch(const QStringList& args)
{
    LaunchPlan plan;
    // The host runner asks the same before the application exists.
    if (startsMainRole(args)) {
        plan.role = LaunchPlan::Role::Main;
        plan.desktopType = DesktopType::main;
        plan.appType = QStringLiteral("main");
        plan.title = QStringLiteral("Vantiro");
        plan.handOver = handOverArgs(args);
        return plan;
    }
    const QString first = args.value(0);
    if (first == QLatin1String("multi_window")) {
        plan.role = LaunchPlan::Role::NoView;
        bool ok = false;
        plan.windowId = args.value(1).toInt(&ok);
        // A non-number, 0 or a negative id all end here, and windowId goes back to -1 so the
        // NoView plan carries no id.
        if (!ok || plan.windowId <= 0) {
            plan.windowId = -1;
            plan.whyNoView = QStringLiteral("bad window id");
            return plan;
        }
        const QString json = args.value(2);
        QVariantMap object;
        // A missing or blank third argument reads as an empty object; with no "type" in it, the
        // plan ends as NoView below.
        if (!json.trimmed().isEmpty()) {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
            if (err.error != QJsonParseError::NoError || !doc.isObject()) {
                plan.whyNoView = QStringLiteral("session arguments are no JSON object");
                return plan;
            }
            object = doc.object().toVariantMap();
        }
        // Only a JSON number names a type; a text "1" is no type.
        const QVariant rawType = object.value(QStringLiteral("type"));
        const bool isNumber = rawType.userType() == QMetaType::Double || rawType.userType() == QMetaType::LongLong
            || rawType.userType() == QMetaType::Int;
        // Also turns away a number with a fraction such as 1.5, which does not equal its own
        // toInt, so type stays -1.
        const bool typeOk = isNumber && rawType.toDouble() == double(rawType.toInt());
        const int type = typeOk ? rawType.toInt() : -1;
        // Inserted after the JSON was read, so it replaces any "windowId" the JSON itself carried.
        object.insert(QStringLiteral("windowId"), plan.windowId);
        plan.sessionArguments = object;
        plan.windowType = windowTypeFromIndex(typeOk ? type : -1);
        plan.title = windowTypeTitle(plan.windowType);
        switch (plan.windowType) {
        case WindowType::RemoteDesktop:
            plan.desktopType = DesktopType::remote;
            plan.appType = QStringLiteral("remote");
            break;
        case WindowType::FileTransfer:
            plan.desktopType = DesktopType::fileTransfer;
            plan.appType = QStringLiteral("file transfer");
            break;
        case WindowType::PortForward:
            plan.desktopType = DesktopType::portForward;
            plan.appType = QStringLiteral("port forward");
            break;
        // Index 0 is a valid kind but no session window, so it fails too; the reason shows 0
        // there, -1 for a non-integral or missing type, and the number itself for an index past 3.
        case WindowType::Main:
        case WindowType::Unknown:
            plan.whyNoView = QStringLiteral("no session window of type ") + QString::number(type);
            return plan;
        }
        // Set only here, so each early return above leaves the plan as NoView.
        plan.role = LaunchPlan::Role::SessionWindow;
        return plan;
    }
    if (first == QLatin1String("--cm")) {
        plan.role = LaunchPlan::Role::ConnectionManager;
        plan.desktopType = DesktopType::cm;
        plan.appType = QStringLiteral("cm");
        plan.hide = args.contains(QStringLiteral("--hide"));
        return plan;
    }
    // What is left asks for the installer.
    plan.role = LaunchPlan::Role::Install;
    // The installer's plan leaves desktopType empty, so its context has no desktop role.
    plan.appType = QStringLiteral("main");
    return plan;
}

InstanceContext instanceContextFor(const LaunchPlan& plan, const QStringList& args)
{
    InstanceContext context;
    context.desktopType = plan.desktopType;
    context.launchArgs = args;
    // Other roles leave windowType and windowId empty, so kitWindowId() gives -1 for them.
    if (plan.role == LaunchPlan::Role::SessionWindow) {
        context.windowType = plan.windowType;
        context.windowId = plan.windowId;
    }
    return context;
}

QString printableLaunchArgs(const QStringList& args)
{
    return QStringLiteral("[") + redactedArgs(args).join(QStringLiteral(", ")) + QStringLiteral("]");
}
