#include "kit_native.h"

#include "kit_client.h"
#include "kit_error.h"
#include "kit_host.h"
#include "kit_pending_reply.h"
#include "kit_vocabulary.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QtDebug>

#include <qcoro/qcorosignal.h>

#include <cstdlib>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

QCoro::Task<> runHandler(KitChannel::IncomingHandler handler, QString method, QVariant arguments, KitDone done)
{
    try {
        const QVariant v = co_await handler(method, arguments);
        done(KitReply::success(v));
    } catch (const KitError& e) {
        done(KitReply::failure(e.code(), e.message()));
    } catch (const std::exception& e) {
        done(KitReply::failure(QString::fromLatin1(KitError::kHandlerFailed), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        done(KitReply::failure(QString::fromLatin1(KitError::kHandlerFailed), QStringLiteral("unknown error")));
    }
}

} // namespace

KitNative& KitNative::instance()
{
    static KitNative* native = new KitNative; // lives as long as the process
    return *native;
}

KitNative::KitNative()
{
    binding_.onEvent = [this](const QString& name) {
        dispatchLocal(false, kit::control::onEvent,
                      QVariantMap {{QStringLiteral("arguments"), QVariantMap {{QStringLiteral("eventName"), name}}}},
                      [](const KitReply&) {});
    };
}

KitNative::~KitNative() = default;

int KitNative::windowId() const
{
    switch (mode_) {
    case Mode::Host:
        return 0;
    case Mode::Child:
        return childWindowId_;
    case Mode::Standalone:
        break;
    }
    return -1;
}

void KitNative::setChildProgram(const QString& path)
{
    childProgram_ = path;
    if (host_)
        host_->setChildProgram(path);
}

std::optional<QStringList> KitNative::bootstrap(const QStringList& processArgs, const std::function<void()>& whileWaiting)
{
    if (processArgs.value(0) != QLatin1String("multi_window") || qgetenv(kChildMarker) != "1")
        return processArgs;
    // Our own children must not take this for their own start.
    qunsetenv(kChildMarker);
    // A spare is started ahead of any window and waits here, its
    // application made and the module loaded, until a window is made of it.
    const bool spare = processArgs.value(1) == QLatin1String("spare");
#ifdef Q_OS_LINUX
    char name[16] = {};
    if (spare) {
        // Should the main instance die, end too.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::prctl(PR_GET_NAME, name);
    }
#endif
    if (spare && whileWaiting)
        whileWaiting();
#ifdef Q_OS_LINUX
    // A spare is told from the windows by its name while it waits: named
    // once what it does ahead is done.
    if (spare)
        ::prctl(PR_SET_NAME, kSpareName);
#endif
    QFile in;
    QByteArray line;
    if (in.open(stdin, QIODevice::ReadOnly))
        line = in.readLine(kMaxHandOver);
#ifdef Q_OS_LINUX
    if (spare)
        ::prctl(PR_SET_NAME, name);
#endif
    // A spare that is no longer wanted sees its input close: not a fault.
    if (spare && line.isEmpty())
        return std::nullopt;
    const QJsonObject handover = QJsonDocument::fromJson(line).object();
    const QString server = handover.value(QStringLiteral("server")).toString();
    const QString token = handover.value(QStringLiteral("token")).toString();
    // A spare learns its id from the hand-over, a window started for one
    // from its command line.
    bool idOk = spare;
    const int id = spare ? handover.value(QStringLiteral("windowId")).toInt(-1) : processArgs.value(1).toInt(&idOk);
    if (!idOk || id <= 0 || server.isEmpty() || token.isEmpty()) {
        qDebug() << "multi-window kit: no usable hand-over for this window";
        return QStringList {QStringLiteral("multi_window"), QStringLiteral("-")}; // runs no view
    }
#ifdef Q_OS_LINUX
    // Should the main instance die without closing its socket, end too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    client_ = std::make_unique<KitClient>(*this);
    if (!client_->connectTo(server, id, token)) {
        client_.reset();
        qDebug() << "multi-window kit: the main instance did not accept window" << id;
        return QStringList {QStringLiteral("multi_window"), QStringLiteral("-")};
    }
    mode_ = Mode::Child;
    childWindowId_ = id;
    connect(client_.get(), &KitClient::lost, this, &KitNative::onChildLost);
    return QStringList {QStringLiteral("multi_window"), QString::number(id),
                        handover.value(QStringLiteral("arguments")).toString()};
}

void KitNative::onChildLost()
{
    qDebug() << "multi-window kit: the main instance has gone, closing window" << childWindowId_;
    QCoreApplication::exit(0);
    // Should something keep the loop from ending, do not linger.
    QTimer::singleShot(3000, [] { std::_Exit(0); });
}

bool KitNative::ensureHost()
{
    if (mode_ == Mode::Child)
        return true;
    if (!host_) {
        host_ = std::make_unique<KitHost>(*this);
        if (!childProgram_.isEmpty())
            host_->setChildProgram(childProgram_);
        mode_ = Mode::Host;
    }
    return host_->listen();
}

KitPendingReply* KitNative::request(const QString& channel, const QString& method, const QVariant& arguments)
{
    auto* reply = new KitPendingReply;
    QPointer<KitPendingReply> guard = reply;
    auto done = [guard](const KitReply& r) {
        if (guard)
            guard->finish(r);
    };
    if (mode_ == Mode::Child)
        client_->request(channel, method, arguments, done);
    else if (ensureHost())
        host_->request(channel, method, arguments, done);
    else
        done(KitReply::failure(QString::fromLatin1(KitError::kNoService),
                               QStringLiteral("the multi-window service is not running")));
    return reply;
}

QCoro::Task<QVariant> KitNative::invoke(QString channel, QString method, QVariant arguments)
{
    std::unique_ptr<KitPendingReply> reply(request(channel, method, arguments));
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &KitPendingReply::finished);
    const KitReply& r = reply->reply();
    if (!r.ok)
        throw KitError(r.errorCode, r.errorMessage);
    co_return r.value;
}

void KitNative::setIncomingHandler(IncomingHandler handler)
{
    handler_ = std::move(handler);
    if (!handler_)
        return;
    std::map<qint64, WaitingCall> waiting;
    waiting.swap(waiting_);
    for (auto& [id, call] : waiting)
        runHandler(handler_, call.method, call.arguments, std::move(call.done));
}

void KitNative::dispatchLocal(bool control, const QString& method, const QVariant& arguments, KitDone done)
{
    if (control) {
        try {
            done(KitReply::success(binding_.apply(method, arguments)));
        } catch (const KitError& e) {
            done(KitReply::failure(e.code(), e.message()));
        }
        return;
    }
    if (!handler_ && method != kit::control::onEvent) {
        // The window connects long before its view installs the handler;
        // a call in between (the main window's next session for it) waits
        // instead of being lost.
        const qint64 id = ++nextWaiting_;
        waiting_.emplace(id, WaitingCall {method, arguments, std::move(done)});
        QTimer::singleShot(kHandlerWaitMs, this, [this, id] {
            auto it = waiting_.find(id);
            if (it == waiting_.end())
                return;
            const WaitingCall call = std::move(it->second);
            waiting_.erase(it);
            call.done(KitReply::failure(QString::fromLatin1(KitError::kNoHandler), QStringLiteral("no handler for ") + call.method));
        });
        return;
    }
    if (!handler_) {
        done(KitReply::failure(QString::fromLatin1(KitError::kNoHandler), QStringLiteral("no handler for ") + method));
        return;
    }
    runHandler(handler_, method, arguments, std::move(done));
}
