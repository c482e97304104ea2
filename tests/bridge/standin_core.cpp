#include "standin_core.h"

#include "await_task.h"
#include "platform_ffi_access.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <dlfcn.h>
#include <stdexcept>

StandinCore& StandinCore::instance()
{
    // Built on first use; if the constructor throws, the language retries construction on the next
    // call.
    static StandinCore core;
    return core;
}

StandinCore::StandinCore()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libtessaro.so"));
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so hooks are found only
    // through this handle.
    if (!m_handle)
        throw std::runtime_error(std::string("cannot open the stand-in core: ") + dlerror());
}

void* StandinCore::symbol(const char* name) const
{
    return dlsym(m_handle, name);
}

void StandinCore::enableJournal(bool on)
{
    hook<decltype(&tessaro_test_journal_enable)>("tessaro_test_journal_enable")(on ? 1 : 0);
}

QJsonArray StandinCore::journal() const
{
    // The returned string belongs to the core: it is copied into a QByteArray before being freed
    // through the core's own free hook.
    char* text = hook<decltype(&tessaro_test_journal)>("tessaro_test_journal")();
    // Text that is not a JSON array yields an empty array rather than an error.
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray(text)).array();
    hook<decltype(&tessaro_test_free)>("tessaro_test_free")(text);
    return entries;
}

void StandinCore::clearJournal()
{
    hook<decltype(&tessaro_test_journal_clear)>("tessaro_test_journal_clear")();
}

// Entries with an "op" key are operation exports; everything else in the journal counts as a
// support export.
QJsonArray StandinCore::calls() const
{
    QJsonArray out;
    for (const QJsonValue& v : journal()) {
        if (v.toObject().contains(QStringLiteral("op")))
            out.append(v);
    }
    return out;
}

int StandinCore::supportCalls(const char* exportName) const
{
    return supportValues(exportName).size();
}

// Reads the whole journal anew on every call; a value that is not a number becomes 0.
QList<qint64> StandinCore::supportValues(const char* exportName) const
{
    QList<qint64> out;
    for (const QJsonValue& v : journal()) {
        const QJsonObject o = v.toObject();
        if (!o.contains(QStringLiteral("op")) && o.value(QStringLiteral("export")).toString() == QLatin1String(exportName))
            out.append(o.value(QStringLiteral("value")).toString().toLongLong());
    }
    return out;
}

void StandinCore::seedRecentPeer(const QByteArray& json)
{
    hook<decltype(&tessaro_test_seed_recent_peer)>("tessaro_test_seed_recent_peer")(json.constData());
}

void StandinCore::failNext(const char* op, const char* code, const char* message)
{
    hook<decltype(&tessaro_test_fail_next)>("tessaro_test_fail_next")(op, code, message);
}

void StandinCore::answerNextRaw(const char* op, const char* raw)
{
    hook<decltype(&tessaro_test_answer_next_raw)>("tessaro_test_answer_next_raw")(op, raw);
}

void StandinCore::postRaw(int64_t port, const char* raw)
{
    hook<decltype(&tessaro_test_post_raw)>("tessaro_test_post_raw")(port, raw);
}

int StandinCore::injectGlobalEvent(const char* appType, const QByteArray& json)
{
    return hook<decltype(&tessaro_test_inject_global_event)>("tessaro_test_inject_global_event")(appType,
                                                                                                 json.constData());
}

int64_t StandinCore::globalStreamPort(const char* appType)
{
    return hook<decltype(&tessaro_test_global_stream_port)>("tessaro_test_global_stream_port")(appType);
}

int StandinCore::injectSessionEvent(const QString& sessionId, const QByteArray& json)
{
    // The temporary UTF-8 array lives to the end of the full expression, so its pointer stays
    // valid for the whole hook call.
    return hook<decltype(&tessaro_test_inject_session_event)>("tessaro_test_inject_session_event")(
        sessionId.toUtf8().constData(), json.constData());
}

int64_t StandinCore::sessionStreamPort(const QString& sessionId)
{
    return hook<decltype(&tessaro_test_session_stream_port)>("tessaro_test_session_stream_port")(sessionId.toUtf8().constData());
}

int StandinCore::pushFrame(const QString& sessionId, int width, int height, const uint8_t* bgra)
{
    return hook<decltype(&tessaro_test_push_frame)>("tessaro_test_push_frame")(
        sessionId.toUtf8().constData(), width, height, bgra);
}

void StandinCore::waitIdle()
{
    hook<decltype(&tessaro_test_wait_idle)>("tessaro_test_wait_idle")();
}

void StandinCore::reset()
{
    hook<decltype(&tessaro_test_reset)>("tessaro_test_reset")();
}

QString StandinCore::stateDir() const
{
    char* text = hook<decltype(&tessaro_test_state_dir)>("tessaro_test_state_dir")();
    const QString dir = QString::fromUtf8(text);
    hook<decltype(&tessaro_test_free)>("tessaro_test_free")(text);
    return dir;
}

bool spinUntil(const std::function<bool()>& done)
{
    // Generous: it only ends a run that failed, and a session over the
    // stand-in, under the sanitizers on a busy machine, takes seconds.
    QDeadlineTimer deadline(60000);
    // done is checked before the first pass, so a condition that already holds returns true
    // without touching the loop.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each pass handles events for at most 20 ms and then sleeps 1 ms, so even a busy loop
        // checks the deadline about every 21 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void drainCore()
{
    // Waits until the core has nothing left in progress before the UI queue is pumped.
    StandinCore::instance().waitIdle();
    // Everything posted is in the UI queue now; two passes also run what
    // the first pass queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void startRemoteWindowCore(const QString& stateDir)
{
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(stateDir));
    PlatformFFI::DeviceSource source;
    source.computerName = [] { return QStringLiteral("test-host"); };
    source.documentsFolder = [stateDir] { return stateDir; };
    source.windowsBuildNumber = [] { return 0; };
    platformFFI().setDeviceSource(source);
    // Synchronously waits for the bridge to start as app type "remote", window 1.
    testing::await(platformFFI().init(QStringLiteral("remote"), 1));
    drainCore();
    // Switched on only after start-up has drained, so that start-up calls reach the journal only
    // if it was already on.
    StandinCore::instance().enableJournal(true);
}
