/*
 * Tickers driven by hand: FakeTickerFactory keeps a raw pointer to each FakeTicker it makes, and a
 * test calls fire to run the callback as if one period had passed. stop only clears the active
 * flag, so fire does nothing until start is called again.
 */
#pragma once

#include "ticker.h"

#include <QList>

// Tickers that tick only when a test says so.
class FakeTicker : public Ticker {
public:
    void start(int periodMs, std::function<void()> onTick) override
    {
        periodMs_ = periodMs;
        onTick_ = std::move(onTick);
        active_ = true;
        ++starts_;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }

    // One period passes.
    void fire()
    {
        if (active_ && onTick_)
            onTick_();
    }
    int periodMs() const { return periodMs_; }
    // Counts start calls, including restarts of a ticker already active.
    int starts() const { return starts_; }

private:
    std::function<void()> onTick_;
    int periodMs_ = 0;
    int starts_ = 0;
    bool active_ = false;
};

class FakeTickerFactory : public TickerFactory {
public:
    QList<FakeTicker*> made;
    std::unique_ptr<Ticker> makeTicker() override
    {
        auto t = std::make_unique<FakeTicker>();
        // `made` holds non-owning pointers; the returned unique_ptr owns the ticker.
        made.append(t.get());
        return t;
    }
};
