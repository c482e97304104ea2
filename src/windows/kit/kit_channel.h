#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

// The two named channels between the UI side of the kit and its native side.
inline const QString multiWindowChannel = QStringLiteral("multiWindowChannel");
inline const QString windowMessageChannel = QStringLiteral("windowMessageChannel");

// What the UI side of the kit talks to. The real one is KitNative; tests give
// DesktopMultiWindow a recording fake instead.
class KitChannel {
public:
    virtual ~KitChannel() = default;

    // One call on a channel; completes with the answer or throws KitError.
    virtual QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments) = 0;

    // Incoming calls on windowMessageChannel: calls from other windows (the
    // argument map holds "fromWindowId" and "arguments") and this window's
    // events (method "onEvent", "arguments" holds {"eventName": ...}).
    using IncomingHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;
    virtual void setIncomingHandler(IncomingHandler handler) = 0;
};
