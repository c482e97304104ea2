/*
 * Holds an org.freedesktop.ScreenSaver inhibition over D-Bus. set records the wish; inhibit sends
 * an asynchronous Inhibit and stores the returned cookie, and release sends UnInhibit for a held
 * cookie. A cookie of 0 means none is held, and pending_ blocks a second Inhibit while one is
 * under way.
 */
#include "screen_saver_inhibit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const char* kService = "org.freedesktop.ScreenSaver";
const char* kPath = "/org/freedesktop/ScreenSaver";

bool serviceThere()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asks the bus synchronously whether the service is registered; an error reply reads as false.
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

} // namespace

ScreenSaverInhibit::ScreenSaverInhibit(QObject* parent) :
    QObject(parent)
{
}

ScreenSaverInhibit::~ScreenSaverInhibit()
{
    // Only a cookie already held can be released here; the watcher of a pending Inhibit is a child
    // and is destroyed with this object.
    wanted_ = false;
    release();
}

void ScreenSaverInhibit::set(bool on)
{
    if (on == wanted_)
        return;
    wanted_ = on;
    if (on)
        inhibit();
    else
        release();
}

void ScreenSaverInhibit::inhibit()
{
    if (pending_ || cookie_ || !serviceThere())
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                    QString::fromLatin1(kService), QStringLiteral("Inhibit"));
    m << QCoreApplication::applicationName() << QStringLiteral("remote session");
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        QDBusPendingReply<uint32_t> reply = *w;
        if (reply.isError())
            return;
        cookie_ = reply.value();
        // Let go already while the answer was on its way.
        if (!wanted_)
            release();
    });
}

void ScreenSaverInhibit::release()
{
    if (!cookie_)
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                    QString::fromLatin1(kService), QStringLiteral("UnInhibit"));
    m << cookie_;
    // The cookie is cleared before UnInhibit is sent, and its reply is never awaited.
    cookie_ = 0;
    QDBusConnection::sessionBus().asyncCall(m);
}
