#include "uni_links.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "instance_context.h"
#include "link_instance_channel.h"
#include "scheme_registration.h"
#include "url_link_args.h"

bool handleUriLink(const std::shared_ptr<UniLinkTarget>& target, const UriLinkInput& input)
{
    // Only the main instance opens session windows; the core hands a link
    // to every instance, and each link must open one session only.
    if (!instanceContext().isMain()) {
        qDebug().noquote() << "A link is left to the main instance";
        return false;
    }
    if (!target) {
        qDebug().noquote() << "A link arrived before the instance could open sessions";
        return false;
    }
    return handleUriLinkWith(target, input);
}

QCoro::Task<bool> initUniLinks()
{
    try {
        auto& channel = linkInstanceChannel();
        if (!channel.isListening()) {
            const QStringList& bootArgs = instanceContext().launchArgs;
            // Another main instance may have started since this one looked
            // (or listens already): this one hands over to it, or ends with
            // the reason, and never stays as a second main instance.
            const auto handOverOrEnd = [&]() -> bool {
                const auto handed = LinkInstanceChannel::handOver(handOverArgs(bootArgs));
                if (handed.outcome == LinkInstanceChannel::Outcome::NoInstance)
                    return false;
                if (handed) {
                    qDebug().noquote() << "The running main instance took over; this one ends";
                    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                } else {
                    std::fprintf(stderr, "%s\n", handed.message.toLocal8Bit().constData());
                    QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
                }
                return true;
            };
            if (argsCarryLink(bootArgs) && handOverOrEnd())
                co_return true;
            if (!channel.listen() && handOverOrEnd())
                co_return true;
            registerSchemeHandler(QCoreApplication::applicationFilePath());
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "initUniLinks failed: " + QString::fromUtf8(e.what());
    }
    co_return false;
}

QString uriReceivedLine(const QStringList& args, bool handleByUi)
{
    return "A uri was received: " + redactedArgs(args).join(QLatin1Char(' ')) + ". handleByUi "
        + (handleByUi ? "true" : "false");
}

namespace {

// Exactly one of `target` (links handled here) and `toCore` (links passed
// to the core) is set.
UniLinksSubscription listenWith(std::shared_ptr<UniLinkTarget> target, std::shared_ptr<LinkCorePort> toCore)
{
    auto& channel = linkInstanceChannel();
    const bool handleByUi = !toCore;
    auto onLink = [handleByUi, target, toCore](const QStringList& args) {
        if (args.isEmpty()) {
            qDebug().noquote() << "A uri was received: it is empty";
        }
        qDebug().noquote() << uriReceivedLine(args, handleByUi);
        if (handleByUi) {
            handleUriLink(target, {args, std::nullopt, std::nullopt});
            return;
        }
        if (!args.isEmpty() && isProgramLink(args.first())) {
            [](std::shared_ptr<LinkCorePort> core, QString link) -> QCoro::Task<> {
                try {
                    co_await core->sendUrlScheme(link);
                } catch (const std::exception& e) {
                    qDebug().noquote() << "sendUrlScheme failed: " + QString::fromUtf8(e.what());
                }
            }(toCore, args.first());
        }
    };
    auto& shared = channel.listeners();
    if (auto existing = shared.lock())
        return UniLinksSubscription(existing);
    auto connection = std::shared_ptr<QMetaObject::Connection>(
        new QMetaObject::Connection(QObject::connect(&channel, &LinkInstanceChannel::linkReceived, &channel, onLink)),
        [](QMetaObject::Connection* c) {
            QObject::disconnect(*c);
            delete c;
        });
    shared = connection;
    UniLinksSubscription sub(connection);
    // Links that arrived before this subscription are handled now, once.
    const auto pending = channel.takePending();
    if (!pending.isEmpty())
        QTimer::singleShot(0, &channel, [pending, onLink] {
            for (const auto& args : pending)
                onLink(args);
        });
    return sub;
}

} // namespace

UniLinksSubscription listenUniLinks(std::shared_ptr<UniLinkTarget> target)
{
    return listenWith(std::move(target), nullptr);
}

UniLinksSubscription listenUniLinks(std::shared_ptr<LinkCorePort> toCore)
{
    return listenWith(nullptr, std::move(toCore));
}

QCoro::Task<bool> handleStartupLinks(std::shared_ptr<UniLinkTarget> target, QStringList bootArgs)
{
    bool handled = co_await initUniLinks();
    qDebug().noquote() << QStringLiteral("initUniLinks handled: %1").arg(handled ? "true" : "false");
    if (handled)
        co_return true;
    // An empty list (or the bare scheme) brings the main window forward
    // through the link handling itself; it counts as handled but opens no
    // session.
    const bool opened = handleUriLink(target, {bootArgs, std::nullopt, std::nullopt});
    if (!opened)
        co_return false;
    const auto args = bootArgs.isEmpty() ? std::optional<QStringList>(QStringList {})
                                         : (isProgramLink(bootArgs.first())
                                                ? urlLinkToCmdArgs(bootArgs.first())
                                                : std::optional<QStringList>(bootArgs));
    co_return args&& parseLinkArgs(*args).outcome == LinkArgsParse::Outcome::request;
}
