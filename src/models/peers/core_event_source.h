#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

// Where the core's global events are handed out by name. A handler
// registered under a name hears every event of that name, in registration
// order with the others, until it is unregistered; a second handler under
// a name already registered for the event is refused (false), and the first
// one stays.
class CoreEventSource {
public:
    using Handler = std::function<QCoro::Task<void>(const QVariantMap& event)>;

    virtual ~CoreEventSource() = default;
    virtual bool registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler) = 0;
    virtual void unregisterEventHandler(const QString& eventName, const QString& handlerName) = 0;
};
