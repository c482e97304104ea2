#pragma once

#include <QString>
#include <variant>

// One item of a session's event stream: a core event as JSON text, or the
// note that a new frame of the session is ready.
class EventToUI {
public:
    struct Event {
        QString field0;
        bool operator==(const Event&) const = default;
    };
    struct Rgba {
        bool operator==(const Rgba&) const = default;
    };

    static EventToUI event(QString field0) { return EventToUI(Event {std::move(field0)}); }
    static EventToUI rgba() { return EventToUI(Rgba {}); }

    EventToUI() :
        value_(Rgba {}) { }

    bool isEvent() const { return std::holds_alternative<Event>(value_); }
    bool isRgba() const { return std::holds_alternative<Rgba>(value_); }
    // The JSON text of an event item; empty for rgba.
    QString field0() const { return isEvent() ? std::get<Event>(value_).field0 : QString(); }

    // "EventToUI.event(field0: <text>)" or "EventToUI.rgba()"
    QString toString() const;

    bool operator==(const EventToUI&) const = default;

private:
    explicit EventToUI(std::variant<Event, Rgba> value) :
        value_(std::move(value)) { }
    std::variant<Event, Rgba> value_;
};
