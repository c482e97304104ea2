// A window instance for the kit's process tests. As a child it answers a
// few methods; with "--host N" it hosts the kit itself, starts N children of
// its own program, prints their process ids and waits to be killed; with
// "--host-spare" it hosts the kit with a spare, prints the spare's process
// id and waits to be ended.
#include "desktop_multi_window.h"
#include "kit_error.h"
#include "kit_host.h"
#include "kit_native.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <cstdio>

namespace {

QCoro::Task<QVariant> handle(MethodCall call, int from, QString sessionArguments)
{
    QWidget* window = KitNative::instance().binding().window();
    if (call.method == QLatin1String("sessionArguments"))
        co_return sessionArguments;
    if (call.method == QLatin1String("echo")) {
        QVariantMap m;
        m.insert(QString::fromLatin1("from"), from);
        m.insert(QString::fromLatin1("args"), call.arguments);
        m.insert(QString::fromLatin1("me"), KitNative::instance().windowId());
        co_return m;
    }
    if (call.method == QLatin1String("callMain")) {
        const QString method = QString::fromLatin1("fromChild");
        const QVariant answer = co_await DesktopMultiWindow::invokeMethod(0, method, call.arguments);
        co_return answer;
    }
    if (call.method == QLatin1String("createWindow")) {
        // A session window asking the kit for a window of its own.
        try {
            const auto created = co_await DesktopMultiWindow::createWindow(QString::fromLatin1("{}"));
            co_return QString::fromLatin1("created %1").arg(created->windowId());
        } catch (const KitError& e) {
            co_return e.code();
        }
    }
    if (call.method == QLatin1String("title"))
        co_return window ? window->windowTitle() : QString();
    if (call.method == QLatin1String("visible"))
        co_return window && window->isVisible();
    if (call.method == QLatin1String("quit")) {
        QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
        co_return true;
    }
    if (call.method == QLatin1String("answerLater")) {
        co_await QCoro::sleepFor(std::chrono::seconds(60));
        co_return true;
    }
    if (call.method == QLatin1String("dieWithoutAnswer")) {
        QTimer::singleShot(100, [] { std::_Exit(3); });
        co_await QCoro::sleepFor(std::chrono::seconds(60));
        co_return QVariant();
    }
    throw std::runtime_error("unknown method");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--host")) {
        KitNative::instance().setChildProgram(QCoreApplication::applicationFilePath());
        KitNative::instance().ensureHost();
        const int n = args.value(1).toInt();
        for (int i = 0; i < n; ++i) {
            auto win = QCoro::waitFor(DesktopMultiWindow::createWindow(QString::fromLatin1("{}")));
            std::printf("%lld\n", static_cast<long long>(KitNative::instance().host()->childPid(win->windowId())));
        }
        std::fflush(stdout);
        return app.exec();
    }
    if (args.value(0) == QLatin1String("--host-spare")) {
        KitNative::instance().setChildProgram(QCoreApplication::applicationFilePath());
        KitNative::instance().ensureHost();
        KitHost* host = KitNative::instance().host();
        host->setKeepSpare(true);
        std::printf("%lld\n", static_cast<long long>(host->sparePid()));
        std::fflush(stdout);
        return app.exec();
    }
    if (qEnvironmentVariableIsSet("KIT_PEER_STALL")) {
        // A window process that never connects back.
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    const std::optional<QStringList> launch = KitNative::instance().bootstrap(args);
    if (!launch)
        return 0;
    args = *launch;
    if (args.value(0) != QLatin1String("multi_window") || args.value(1).toInt() <= 0)
        return 0;
    QWidget window;
    window.resize(200, 100);
    KitNative::instance().attachWindow(&window);
    // A window whose view installs its handler a while after it connected.
    const QString sessionArguments = args.value(2);
    const auto handler = [sessionArguments](MethodCall call, int from) { return handle(std::move(call), from, sessionArguments); };
    const int late = qEnvironmentVariableIntValue("KIT_PEER_LATE_HANDLER_MS");
    if (late > 0)
        QTimer::singleShot(late, [handler] { DesktopMultiWindow::setMethodHandler(handler); });
    else
        DesktopMultiWindow::setMethodHandler(handler);
    return app.exec();
}
