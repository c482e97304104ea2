#pragma once

#include "core_event_source.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

// Hands events to the handlers registered with it, as the core's dispatcher
// does: by the event's "name", in registration order, the first handler of
// a name staying.
class FakeCoreEvents : public CoreEventSource {
public:
    bool registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler) override
    {
        for (const Entry& e : entries_)
            if (e.event == eventName && e.name == handlerName)
                return false;
        entries_.push_back({eventName, handlerName, std::move(handler)});
        return true;
    }
    void unregisterEventHandler(const QString& eventName, const QString& handlerName) override
    {
        std::erase_if(entries_, [&](const Entry& e) { return e.event == eventName && e.name == handlerName; });
    }

    // Runs the handlers of the event's name; false when there is none.
    bool deliver(const QVariantMap& event)
    {
        const QString name = event.value(QStringLiteral("name")).toString();
        std::vector<Handler> handlers;
        for (const Entry& e : entries_)
            if (e.event == name)
                handlers.push_back(e.handler);
        for (const Handler& h : handlers)
            QCoro::waitFor(h(event));
        return !handlers.empty();
    }

private:
    struct Entry {
        QString event;
        QString name;
        Handler handler;
    };
    std::vector<Entry> entries_;
};
