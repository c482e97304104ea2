/*
 * Runs the main instance's side of the multi-window service. It listens on a socket in a per-user
 * private folder, starts a process per session window or hands over a waiting spare, and gives
 * each a one-use token through its standard input. A connection becomes a window only after a
 * hello with a matching id and token; until then it is held to the hello's frame limit. Requests
 * go through resolve, which answers at once, passes window 0's calls to the native side, or
 * forwards them under a route id whose reply completes the caller's callback. A window is gone
 * once its socket or process ends, and its waiting routes then fail.
 */
#include "kit_host.h"

#include "kit_error.h"
#include "kit_native.h"
#include "kit_vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace {

QString randomHex(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    // Fills bytes/4 random 32-bit words from the system generator and returns them as hex, two
    // characters per byte: randomHex(8) gives 16 characters, randomHex(32) gives 64.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), bytes / 4);
    return QString::fromLatin1(b.toHex());
}

// A folder only this user can enter, for the socket. A folder of that
// name that someone else owns or can enter is not used: another user could
// swap the socket in it for one of their own.
bool isPrivateDir(const QString& dir)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(dir);
    // lstat does not follow a link, so a symbolic link in the folder's place fails S_ISDIR. mode &
    // 077 rejects any group or other permission bit: 0700 passes, 0750 does not.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

QString privateSocketDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder is preferred; an empty result falls back to the temp folder.
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/vantiro-kit-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    if (isPrivateDir(dir))
        return dir;
    // mkdtemp creates a new folder with a random name as the fallback when the fixed name is taken
    // or unsuitable; an empty string tells listen that neither worked.
    QByteArray tmpl = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vantiro-kit-XXXXXX"));
    if (char* made = ::mkdtemp(tmpl.data()))
        return QFile::decodeName(made);
    return QString();
}

// A child that has ended though its end is not handled yet: it is left
// for QProcess to reap.
bool hasEnded(qint64 pid)
{
    siginfo_t info {};
    // WNOWAIT leaves the child waitable so QProcess can still collect its status, and WNOHANG
    // returns at once; while the child still runs si_pid stays 0 in the zeroed info, so the result
    // is false.
    return pid > 0 && ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int windowIdOf(const QVariant& arguments)
{
    // A window id is either the windowId entry of a map or the whole argument as an integer;
    // anything else gives -1, which resolve answers with BAD_ARGUMENTS.
    if (arguments.type() == QVariant::Map)
        return arguments.toMap().value(kit::key::windowId, -1).toInt();
    bool ok = false;
    const int id = arguments.toInt(&ok);
    return ok ? id : -1;
}

} // namespace

KitHost::KitHost(KitNative& native) :
    native_(native)
{
    childProgram_ = QCoreApplication::applicationDirPath() + QStringLiteral("/vantiro");
    // Children are ended while the application quits, not only when the host is destroyed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &KitHost::shutdownChildren);
    spareTimer_.setSingleShot(true);
    // The default spare delay; setSpareDelay overrides it.
    spareTimer_.setInterval(2000);
    connect(&spareTimer_, &QTimer::timeout, this, &KitHost::startSpare);
}

KitHost::~KitHost()
{
    // Children first, which aborts their sockets; then the Peer records still held are freed.
    shutdownChildren();
    qDeleteAll(peers_);
}

bool KitHost::listen()
{
    // A second call reuses the server made by the first, even if that one failed to listen.
    if (server_)
        return server_->isListening();
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket file to this user, on top of the private folder.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString dir = privateSocketDir();
    if (dir.isEmpty()) {
        qDebug() << "multi-window kit: no private folder for the socket";
        return false;
    }
    // The name joins this process's id and 16 random hex characters, so another process cannot
    // know it ahead.
    const QString name = dir + QStringLiteral("/") + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-") + randomHex(8);
    // Removes a leftover socket file of the same name, which would make listen fail.
    QLocalServer::removeServer(name);
    connect(server_, &QLocalServer::newConnection, this, &KitHost::onNewConnection);
    if (!server_->listen(name)) {
        qDebug() << "multi-window kit: cannot listen:" << server_->errorString();
        return false;
    }
    return true;
}

QString KitHost::serverName() const
{
    return server_ ? server_->fullServerName() : QString();
}

QList<int> KitHost::liveWindowIds() const
{
    QList<int> ids;
    for (const auto& [id, child] : children_)
        ids.push_back(id);
    return ids;
}

qint64 KitHost::childPid(int windowId) const
{
    auto it = children_.find(windowId);
    // 0 both for an unknown window and for one without a process.
    return it == children_.end() || !it->second.process ? 0 : it->second.process->processId();
}

bool KitHost::isConnected(int windowId) const
{
    auto it = children_.find(windowId);
    // True only once the child's hello was accepted; the QPointer turns null again when the socket
    // object is deleted.
    return it != children_.end() && it->second.socket;
}

void KitHost::request(const QString& channel, const QString& method, const QVariant& arguments, KitDone done)
{
    // Window 0 is this instance, so its requests pass the createWindow check.
    resolve(0, channel, method, arguments, std::move(done));
}

void KitHost::resolve(int fromWindow, const QString& channel, const QString& method, const QVariant& arguments,
                      KitDone done)
{
    // A window message is wrapped with the sender's id so the target knows who sent it, and goes
    // out as a call frame, not a control frame.
    if (channel == windowMessageChannel) {
        const QVariantMap m = arguments.toMap();
        bool ok = false;
        const int target = m.value(QStringLiteral("targetWindowId")).toInt(&ok);
        if (!ok) {
            done(KitReply::failure(KitError::kBadArguments, QStringLiteral("no targetWindowId")));
            return;
        }
        const QVariantMap forwarded {{QStringLiteral("fromWindowId"), fromWindow},
                                     {QStringLiteral("arguments"), m.value(QStringLiteral("arguments"))}};
        forward(target, false, method, forwarded, std::move(done));
        return;
    }
    if (channel != multiWindowChannel) {
        done(KitReply::failure(KitError::kBadArguments, QStringLiteral("unknown channel ") + channel));
        return;
    }
    if (method == kit::control::createWindow) {
        // Only the main window opens session windows; a session window asks
        // it to ("connect"), so a window that was taken over cannot start
        // processes of its own.
        if (fromWindow != 0) {
            done(KitReply::failure(KitError::kNotAllowed, QStringLiteral("only the main window creates windows")));
            return;
        }
        createWindow(arguments.toString(), std::move(done));
        return;
    }
    // Answered from children_ here, without asking any window.
    if (method == kit::control::getAllSubWindowIds) {
        QVariantList ids;
        for (int id : liveWindowIds())
            ids.push_back(id);
        done(KitReply::success(ids));
        return;
    }
    // Every other control method addresses one window; a target of 0 reaches the native side
    // through forward.
    const int target = windowIdOf(arguments);
    if (target < 0) {
        done(KitReply::failure(KitError::kBadArguments, method + QStringLiteral(" without a window id")));
        return;
    }
    forward(target, true, method, arguments, std::move(done));
}

void KitHost::forward(int target, bool control, const QString& method, const QVariant& arguments, KitDone done)
{
    // Window 0 is never a child: its calls stay in this process.
    if (target == 0) {
        native_.dispatchLocal(control, method, arguments, std::move(done));
        return;
    }
    auto it = children_.find(target);
    if (it == children_.end()) {
        done(KitReply::failure(KitError::kWindowGone, QStringLiteral("no window ") + QString::number(target)));
        return;
    }
    // Route ids only grow, so a late reply to a finished call finds no entry rather than another
    // call's.
    const qint64 routeId = ++nextRoute_;
    routes_.insert(routeId, Route {target, std::move(done)});
    const QVariantMap frame {{kit::key::type, control ? kit::frame::control : kit::frame::call},
                             {kit::key::id, routeId},
                             {kit::key::method, method},
                             {kit::key::arguments, arguments}};
    Child& child = it->second;
    // A child that has not said hello yet gets its frames after the welcome, in the order they
    // were queued.
    if (child.socket)
        child.socket->write(KitCodec::encode(frame));
    else
        child.queued.push_back(frame); // still starting: delivered once it connects
}

void KitHost::createWindow(const QString& argumentsText, KitDone done)
{
    if (!listen()) {
        done(KitReply::failure(KitError::kNoService, QStringLiteral("the multi-window service is not listening")));
        return;
    }
    const int id = ++lastWindowId_; // never reused, even after the window is gone
    Child child;
    // 64 hex characters the child must echo in its hello; cleared once accepted.
    child.token = randomHex(32);
    child.created = std::move(done);
    QProcess* spare = takeSpare();
    // A new process gets its window id on the command line; a spare was started with "spare" and
    // learns the id only from its hand-over.
    child.process = spare ? spare : newWindowProcess({QStringLiteral("multi_window"), QString::number(id)}, nullptr);
    // The handlers are connected before start, so neither finished nor FailedToStart can be
    // missed.
    watchChild(id, child.process);
    children_.emplace(id, std::move(child));
    // A spare already runs, so the hand-over is written now instead of on started.
    if (spare) {
        onChildStarted(id, argumentsText);
        return;
    }
    // Looked up again because child was moved into the map.
    QProcess* process = children_[id].process;
    connect(process, &QProcess::started, this, [this, id, argumentsText] { onChildStarted(id, argumentsText); });
    process->start();
}

QProcess* KitHost::newWindowProcess(const QStringList& arguments, QProcessEnvironment* environment)
{
    auto* process = new QProcess(this);
    process->setProgram(childProgram_);
    process->setArguments(arguments);
    // The unchanged environment is handed back so startSpare can later compare it with the current
    // one; only the child's copy gets the marker variable.
    const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
    if (environment)
        *environment = outside;
    QProcessEnvironment env = outside;
    env.insert(QString::fromLatin1(KitNative::kChildMarker), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    // The child's output goes to this process's own output, while its standard input stays a pipe
    // for the hand-over.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    return process;
}

void KitHost::watchChild(int id, QProcess* process)
{
    // Normal ends and crashes both lead to onChildFinished.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, id](int, QProcess::ExitStatus) { onChildFinished(id); });
    connect(process, &QProcess::errorOccurred, this, [this, id, process](QProcess::ProcessError e) {
        // Only a failed start is handled here; other errors are left to finished.
        if (e != QProcess::FailedToStart)
            return;
        // failCreate runs first so the createWindow caller learns why; onChildFinished then finds
        // created already empty.
        failCreate(id, QStringLiteral("cannot start ") + childProgram_ + QStringLiteral(": ") + process->errorString());
        onChildFinished(id);
    });
}

void KitHost::onChildStarted(int windowId, const QString& argumentsText)
{
    auto it = children_.find(windowId);
    // The window may be gone already, for instance if its connect timeout or a crash came first.
    if (it == children_.end())
        return;
    Child& child = it->second;
    QProcess* process = child.process;
    // The hand-over goes through the child's standard input: the session
    // arguments may hold a password, and a command line is readable by
    // every user of the machine. A spare learns its window id from it.
    const QJsonObject handover {{QStringLiteral("server"), serverName()},
                                {QStringLiteral("windowId"), windowId},
                                {QStringLiteral("token"), child.token},
                                {QStringLiteral("arguments"), argumentsText}};
    process->write(QJsonDocument(handover).toJson(QJsonDocument::Compact) + '\n');
    // Closing the write end after the single JSON line gives the child end of input right after
    // its hand-over.
    process->closeWriteChannel();
    // Counted from the hand-over: a spare may have waited for hours.
    QPointer<QProcess> guard = process;
    // The timer does nothing if the window connected, went away, or its process was replaced or
    // deleted meanwhile; otherwise it kills the process and cleans up without waiting for
    // finished.
    QTimer::singleShot(connectTimeoutMs_, this, [this, windowId, guard] {
        auto it = children_.find(windowId);
        if (it == children_.end() || it->second.socket || !guard || it->second.process != guard)
            return;
        qDebug() << "multi-window kit: window" << windowId << "did not connect, ending it";
        guard->kill();
        onChildFinished(windowId);
    });
    // std::exchange empties created before the call, so the caller is answered at most once even
    // if failCreate or shutdownChildren come later.
    if (KitDone created = std::exchange(child.created, nullptr))
        created(KitReply::success(windowId));
}

void KitHost::setKeepSpare(bool keep)
{
    keepSpare_ = keep;
    // Turning it on starts a spare now, not after the delay.
    if (keep)
        startSpare();
    else
        endSpare();
}

qint64 KitHost::sparePid() const
{
    return spare_ ? spare_->processId() : 0;
}

void KitHost::startSpare()
{
    // Stopping the timer first keeps a pending timeout from starting a second spare.
    spareTimer_.stop();
    // Nothing happens while it is off, while a spare exists, or without a listening server.
    if (!keepSpare_ || spare_ || !listen())
        return;
    // No window id on its command line: it is given one with its hand-over,
    // so ids stay in the order windows are made and a spare never used
    // takes none.
    QProcess* process = newWindowProcess({QStringLiteral("multi_window"), QStringLiteral("spare")}, &spareEnvironment_);
    // The program used is recorded, with the environment filled in above, for takeSpare's
    // comparison.
    spareProgram_ = childProgram_;
    spare_ = process;
    // Both handlers check spare_ against their own process, so a process that is no longer the
    // spare clears nothing and emits nothing.
    const auto ended = [this, process](int exitCode) {
        if (spare_ != process)
            return;
        spare_ = nullptr;
        process->disconnect(this);
        process->deleteLater();
        emit spareEnded(exitCode);
    };
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [ended](int code, QProcess::ExitStatus status) { ended(status == QProcess::NormalExit ? code : -1); });
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            ended(-1);
    });
    process->start();
}

QProcess* KitHost::takeSpare()
{
    if (!spare_)
        return nullptr;
    // Only a spare that runs (or is starting: its hand-over waits in the
    // pipe) and would have been started the same way now.
    const char* why = nullptr;
    // state() can still report a process whose end has not been handled yet; hasEnded asks the
    // system without reaping it.
    if (spare_->state() == QProcess::NotRunning || hasEnded(spare_->processId()))
        why = "it has ended";
    else if (spareProgram_ != childProgram_)
        why = "the program changed";
    else if (spareEnvironment_ != QProcessEnvironment::systemEnvironment())
        why = "the environment changed";
    if (why) {
        qDebug() << "multi-window kit: the spare is not used:" << why;
        endSpare();
        return nullptr;
    }
    QProcess* process = std::exchange(spare_, nullptr);
    // The spare's own handlers are removed; watchChild connects the window's instead.
    process->disconnect(this);
    return process;
}

void KitHost::endSpare()
{
    QProcess* process = std::exchange(spare_, nullptr);
    if (!process)
        return;
    // Disconnecting first keeps startSpare's handlers from also emitting spareEnded.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Its standard input closing without a hand-over ends it quietly.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                emit spareEnded(status == QProcess::NormalExit ? code : -1);
            });
    // A spare waits on its standard input, so closing it without a hand-over asks it to end. kill
    // follows after three seconds; that timer belongs to process and goes with it.
    process->closeWriteChannel();
    QTimer::singleShot(3000, process, [process] { process->kill(); });
}

void KitHost::failCreate(int windowId, const QString& why)
{
    auto it = children_.find(windowId);
    if (it == children_.end())
        return;
    // Only the first failure reaches the caller; later ones find created empty.
    if (KitDone created = std::exchange(it->second.created, nullptr))
        created(KitReply::failure(KitError::kNoService, why));
}

void KitHost::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each Peer starts with the hello's limit from its constructor.
        peers_.insert(socket, new Peer);
        // Never more than one frame waits in the socket's own buffer either;
        // until the hello, one of a hello's size.
        socket->setReadBufferSize(qint64(4) + KitCodec::kMaxHelloFrame);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onSocketGone(socket); });
        // The timer is owned by the socket, so it never fires after the socket is deleted; a
        // connection whose hello was accepted is left alone.
        QTimer::singleShot(helloTimeoutMs_, socket, [this, socket] {
            const Peer* peer = peers_.value(socket);
            if (peer && peer->windowId < 0)
                drop(socket, QStringLiteral("no window id proven in time"));
        });
    }
}

void KitHost::drop(QLocalSocket* socket, const QString& why)
{
    qDebug() << "multi-window kit: dropping a connection:" << why;
    // abort closes at once and discards pending data; onSocketGone is called directly so the peer
    // and its window are cleaned up now.
    socket->abort();
    onSocketGone(socket);
}

void KitHost::onReadyRead(QLocalSocket* socket)
{
    Peer* peer = peers_.value(socket);
    // While a large frame decodes, reading stops: the decode's finish handler calls onReadyRead
    // again, so later frames keep their order.
    if (!peer || peer->decoding)
        return;
    // Handle the frames that completed, read no more than the frame being
    // received may still take, and go on while the socket has more.
    for (;;) {
        for (;;) {
            QVariantMap frame;
            QByteArray large;
            // Passing large makes frames over kMaxInlineFrame come back undecoded as Large.
            const auto next = peer->codec.next(&frame, &large);
            if (next == KitCodec::Next::NeedMore)
                break;
            if (next == KitCodec::Next::TooLarge) {
                drop(socket, peer->windowId < 0 ? QStringLiteral("frame too large for a hello") : QStringLiteral("frame too large"));
                return;
            }
            if (next == KitCodec::Next::Large) {
                decodeLarge(socket, std::move(large));
                // Returns with the peer marked decoding; the socket's remaining bytes wait.
                return;
            }
            if (next == KitCodec::Next::Malformed) {
                // A proven window that garbles one message keeps its
                // connection; a stranger gets no second try.
                if (peer->windowId < 0) {
                    drop(socket, QStringLiteral("malformed message before the window id was proven"));
                    return;
                }
                qDebug() << "multi-window kit: malformed message dropped";
                continue;
            }
            onFrame(socket, *peer, frame);
            // A frame can drop its own socket, which frees peer, so it must not be used after
            // that.
            if (!peers_.contains(socket))
                return; // dropped while handling the frame
        }
        if (socket->bytesAvailable() <= 0)
            return;
        // Reads at most room() bytes: under the hello limit that is 4100 minus what is buffered,
        // so neither buffer grows past one frame.
        peer->codec.feed(socket->read(peer->codec.room()));
    }
}

void KitHost::decodeLarge(QLocalSocket* socket, QByteArray body)
{
    // Only a proven window gets past the hello's limit, but decoding many
    // megabytes still takes seconds: it runs on a worker, and the window's
    // later frames wait for it so that their order holds.
    Peer* peer = peers_.value(socket);
    // decoding makes onReadyRead return at once until the finish handler clears it.
    peer->decoding = true;
    // The watcher is a child of the socket, so deleting the socket also removes the watcher and
    // its connection.
    auto* watcher = new QFutureWatcher<std::optional<QVariantMap>>(socket);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, socket, watcher] {
        watcher->deleteLater();
        Peer* peer = peers_.value(socket);
        // The socket may have been dropped while the worker ran; the result is then thrown away.
        if (!peer)
            return;
        peer->decoding = false;
        ++largeFramesDecoded_;
        const std::optional<QVariantMap> frame = watcher->result();
        if (frame) {
            onFrame(socket, *peer, *frame);
            if (!peers_.contains(socket))
                return;
        } else {
            qDebug() << "multi-window kit: malformed message dropped";
        }
        // Resumes with the frames already buffered, then with the socket's bytes, which were left
        // waiting.
        onReadyRead(socket);
    });
    // The body is moved into the worker, which only calls the static decodeBody and touches no
    // member of the host.
    watcher->setFuture(QtConcurrent::run([body = std::move(body)]() -> std::optional<QVariantMap> {
        QVariantMap frame;
        if (!KitCodec::decodeBody(body, &frame))
            return std::nullopt;
        return frame;
    }));
}

void KitHost::onFrame(QLocalSocket* socket, Peer& peer, const QVariantMap& frame)
{
    const QString type = frame.value(kit::key::type).toString();
    if (peer.windowId < 0) {
        // The only thing an unproven peer may say is who it is.
        const int id = frame.value(kit::key::windowId, -1).toInt();
        auto it = children_.find(id);
        const QString token = frame.value(kit::key::token).toString();
        // A set socket refuses a second hello for a connected window, and the empty check refuses
        // a token already cleared by an earlier hello.
        if (type != kit::frame::hello || it == children_.end() || it->second.socket || token.isEmpty()
            || token != it->second.token) {
            drop(socket, QStringLiteral("unproven window id ") + QString::number(id));
            return;
        }
        peer.windowId = id;
        // The proven window is raised to the full frame limit, both in its codec and in the
        // socket's own read buffer.
        peer.codec.setLimit(KitCodec::kMaxFrame);
        socket->setReadBufferSize(qint64(4) + KitCodec::kMaxFrame);
        it->second.token.clear(); // one use only
        it->second.socket = socket;
        // The welcome is written before any queued frame, so the child sees it first.
        socket->write(KitCodec::encode({{kit::key::type, kit::frame::welcome}}));
        for (const QVariantMap& queued : std::as_const(it->second.queued))
            socket->write(KitCodec::encode(queued));
        it->second.queued.clear();
        // The next spare waits for spareTimer_, so it does not compete with this window's start.
        if (keepSpare_ && !spare_)
            spareTimer_.start();
        emit childConnected(id);
        return;
    }
    if (type == kit::frame::request) {
        // callId is the child's own id, echoed in its reply; the QPointer lets the callback tell
        // if the asking socket went away before the answer.
        const qint64 callId = frame.value(kit::key::id).toLongLong();
        QPointer<QLocalSocket> origin = socket;
        resolve(peer.windowId, frame.value(kit::key::channel).toString(), frame.value(kit::key::method).toString(),
                frame.value(kit::key::arguments), [origin, callId](const KitReply& reply) {
                    if (origin && origin->state() == QLocalSocket::ConnectedState)
                        origin->write(KitCodec::encode(KitCodec::replyFrame(callId, reply)));
                });
        return;
    }
    if (type == kit::frame::reply) {
        const qint64 routeId = frame.value(kit::key::id).toLongLong();
        auto it = routes_.find(routeId);
        // Only the window a call went to may answer it.
        if (it == routes_.end() || it->target != peer.windowId) {
            qDebug() << "multi-window kit: reply to an unknown call dropped";
            return;
        }
        // The route is moved out and erased before done runs, so done may add or fail routes
        // without invalidating the iterator.
        Route route = std::move(*it);
        routes_.erase(it);
        route.done(KitCodec::replyOf(frame));
        return;
    }
    qDebug() << "multi-window kit: message of unknown type dropped:" << type;
}

void KitHost::failRoutesTo(int windowId)
{
    // Routes are collected first and completed after the loop, since a callback may change
    // routes_.
    QList<Route> failed;
    for (auto it = routes_.begin(); it != routes_.end();) {
        if (it->target == windowId) {
            failed.push_back(std::move(*it));
            it = routes_.erase(it);
        } else {
            ++it;
        }
    }
    for (Route& r : failed)
        r.done(KitReply::failure(KitError::kWindowGone,
                                 QStringLiteral("window ") + QString::number(windowId) + QStringLiteral(" has gone")));
}

void KitHost::onSocketGone(QLocalSocket* socket)
{
    // take turns a second call for the same socket into a no-op: drop calls this directly and
    // disconnected may call it again.
    Peer* peer = peers_.take(socket);
    if (!peer)
        return;
    const int id = peer->windowId;
    delete peer;
    socket->deleteLater();
    // An unproven connection owns no window.
    if (id < 0)
        return;
    // The connection is the window: once it goes, the window counts as gone
    // even if its process takes a moment to end.
    auto it = children_.find(id);
    if (it != children_.end()) {
        QProcess* p = it->second.process;
        children_.erase(it);
        if (p) {
            p->disconnect(this);
            // The window is already out of children_; its process object deletes itself when
            // finished, or at once if it has already ended.
            connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
            if (p->state() == QProcess::NotRunning)
                p->deleteLater();
        }
        emit childGone(id);
    }
    // Runs after the window left children_, so any call a callback makes to it is answered
    // WINDOW_GONE by forward.
    failRoutesTo(id);
}

void KitHost::onChildFinished(int windowId)
{
    // A process that ends before onChildStarted ran fails its createWindow request here.
    failCreate(windowId, QStringLiteral("the window's process ended before it ran"));
    // What the window sent just before it ended (the answer to a "close"
    // that ended it) may still wait in its socket: it is read first.
    if (auto it = children_.find(windowId); it != children_.end() && it->second.socket) {
        QPointer<QLocalSocket> socket = it->second.socket;
        // waitForReadyRead(0) takes in pending bytes without blocking; onReadyRead may drop the
        // socket, hence the QPointer and peers_ checks.
        socket->waitForReadyRead(0);
        if (socket && peers_.contains(socket))
            onReadyRead(socket);
    }
    // Looked up again: reading may have removed the window through onSocketGone.
    auto it = children_.find(windowId);
    if (it == children_.end())
        return;
    QProcess* p = it->second.process;
    QPointer<QLocalSocket> socket = it->second.socket;
    children_.erase(it);
    if (socket) {
        Peer* peer = peers_.take(socket);
        delete peer;
        // Disconnected before abort so its disconnected signal cannot reach onSocketGone again.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (p) {
        p->disconnect(this);
        p->deleteLater();
    }
    emit childGone(windowId);
    failRoutesTo(windowId);
}

void KitHost::shutdownChildren()
{
    keepSpare_ = false;
    spareTimer_.stop();
    endSpare();
    // Swapping children_ out first means callbacks run below see no windows.
    std::map<int, Child> children;
    children.swap(children_);
    const QString why = QStringLiteral("the multi-window service is shutting down");
    for (auto& [id, child] : children) {
        // A createWindow still unanswered fails with NO_SERVICE.
        if (KitDone created = std::exchange(child.created, nullptr))
            created(KitReply::failure(KitError::kNoService, why));
        if (child.socket)
            child.socket->abort();
        if (QProcess* p = child.process) {
            p->disconnect(this);
            if (p->state() == QProcess::NotRunning) {
                p->deleteLater();
                continue;
            }
            // The process deletes itself once finished; the kill timer is owned by the process and
            // goes with it.
            connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
            p->terminate();
            // A window that does not end when asked is killed; a window
            // also ends by itself once its connection is gone.
            QTimer::singleShot(3000, p, [p] { p->kill(); });
        }
    }
    // Copied and cleared before the callbacks run, so they see no routes.
    const QList<Route> pending = routes_.values();
    routes_.clear();
    for (const Route& r : pending)
        r.done(KitReply::failure(KitError::kWindowGone, why));
}
