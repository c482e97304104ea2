/*
 * Decides whether the local keyboard layout type must be asked for, and stores the answer through
 * the core. needsChooser applies only to a Mac OS peer and refreshes `type` from the core. choose
 * writes the option, reads it back into `type`, and reports whether the stored value is the one
 * chosen.
 */
#include "kb_layout_choice.h"

#include "remote_core_port.h"

#include <QDebug>

#include <exception>

KbLayoutChoice::KbLayoutChoice(std::shared_ptr<RemoteCorePort> core) :
    core_(std::move(core))
{
}

bool KbLayoutChoice::isValid(const QString& type)
{
    return type == QLatin1String("ISO") || type == QLatin1String("Not ISO");
}

QString KbLayoutChoice::localPlatformFor(const QString& peerPlatform)
{
    return peerPlatform == QLatin1String("Mac OS") ? QStringLiteral("Windows") : QString();
}

QString KbLayoutChoice::dialogTitle(const QString& localPlatform, const QString& translatedHead)
{
    return translatedHead + QStringLiteral(" (") + localPlatform + QLatin1Char(')');
}

QString KbLayoutChoice::read()
{
    try {
        // No core, or a read that throws, gives an empty string, which isValid rejects, so the
        // chooser is shown.
        return core_ ? core_->getLocalKbLayoutType() : QString();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("getLocalKbLayoutType: ") + QString::fromUtf8(e.what());
        return QString();
    }
}

bool KbLayoutChoice::needsChooser(const QString& peerPlatform)
{
    if (localPlatformFor(peerPlatform).isEmpty())
        return false;
    type.set(read());
    return !isValid(type());
}

QCoro::Task<bool> KbLayoutChoice::choose(QString option)
{
    if (!core_)
        co_return false;
    // The local copy keeps the core alive across the await.
    auto core = core_;
    try {
        QString value = option;
        auto task = core->setLocalKbLayoutType(std::move(value));
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("setLocalKbLayoutType: ") + QString::fromUtf8(e.what());
    }
    // The value is read back rather than assumed, so a failed write leaves `type` at what the core
    // holds and returns false.
    const QString stored = read();
    type.set(stored);
    co_return stored == option;
}
