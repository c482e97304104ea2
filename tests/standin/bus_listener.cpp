// A window instance in miniature: starts the core under the role given on
// its command line and prints every global event it receives, one per line.
#include "platform_ffi_access.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

namespace {

QCoro::Task<void> printEvent(const EventMap& event)
{
    const QByteArray line = QJsonDocument::fromVariant(event).toJson(QJsonDocument::Compact);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    co_return;
}

QCoro::Task<void> start(QString role, int windowId)
{
    co_await platformFFI().init(role, windowId);
    platformFFI().registerEventHandler(QStringLiteral("theme"), QStringLiteral("theme"), printEvent);
    co_await platformFFI().setEventCallback(printEvent);
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const QString role = args.at(1);
    const int windowId = args.size() > 2 ? args.at(2).toInt() : -1;
    QTimer::singleShot(0, [role, windowId] { start(role, windowId); });
    // Ends when the test closes its input.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
