#pragma once

#include <functional>
#include <memory>

// A periodic timer as the models see it, so tests can drive the countdowns
// and polls by hand instead of waiting for them.
class Ticker {
public:
    virtual ~Ticker() = default;
    virtual void start(int periodMs, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes the tickers of a model; bound to Qt's timers at the root.
class TickerFactory {
public:
    virtual ~TickerFactory() = default;
    virtual std::unique_ptr<Ticker> makeTicker() = 0;
};
