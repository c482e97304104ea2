/*
 * Keeps the screen saver off through org.freedesktop.ScreenSaver. setInhibited records the wish
 * and, unless an Inhibit is awaiting its answer, sends Inhibit or UnInhibit. The answer stores the
 * cookie, releases it at once if the wish changed meanwhile, and emits stateChanged, as an error
 * does too. Builds without D-Bus only say once that inhibition is unavailable.
 */
#include "screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDebug>

#ifdef VANTIRO_HAVE_QT_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

#ifdef VANTIRO_HAVE_QT_DBUS
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
#endif

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QString applicationName, QString reason, QObject* parent) :
    QObject(parent), applicationName_(std::move(applicationName)), reason_(std::move(reason))
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // The service also drops a holder's cookies when its connection goes;
    // this says it at once, while the application still runs.
    if (cookie_ && QCoreApplication::instance())
        uninhibit();
}

void ScreenSaverInhibitor::setInhibited(bool on)
{
    if (on == wanted_)
        return;
    wanted_ = on;
    // While an Inhibit is under way its answer decides what happens next.
    if (pending_)
        return;
    if (on)
        inhibit();
    else if (cookie_)
        uninhibit();
}

void ScreenSaverInhibitor::unavailable(const QString& why)
{
    // reported_ keeps this message to once per object, however often inhibit fails.
    if (reported_)
        return;
    reported_ = true;
    qDebug().noquote() << "keep awake: " + why + ", the display may sleep";
}

void ScreenSaverInhibitor::inhibit()
{
#ifdef VANTIRO_HAVE_QT_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing is then pending and no cookie is held while wanted_ stays true, so only turning it
    // off and on again retries.
    if (!bus.isConnected()) {
        unavailable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << applicationName_ << reason_;
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        const QDBusPendingReply<uint> reply = *w;
        // wanted_ is left unchanged here, so the state reads as wanted with no cookie.
        if (reply.isError()) {
            unavailable(QStringLiteral("no screen saver service (") + reply.error().name() + QLatin1Char(')'));
            emit stateChanged();
            return;
        }
        // If the wish went off and back on during the call, wanted_ is true again and the cookie
        // is kept.
        cookie_ = reply.value();
        // Released while the service answered.
        if (!wanted_)
            uninhibit();
        emit stateChanged();
    });
#else
    unavailable(QStringLiteral("built without D-Bus"));
#endif
}

void ScreenSaverInhibitor::uninhibit()
{
    if (!cookie_)
        return;
    const uint cookie = *cookie_;
    // The cookie is forgotten before the bus check, so cookie() reads none even when no UnInhibit
    // could be sent.
    cookie_.reset();
#ifdef VANTIRO_HAVE_QT_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    // NoBlock sends the call without waiting for a reply.
    bus.call(call, QDBus::NoBlock);
#else
    (void)cookie;
#endif
}
