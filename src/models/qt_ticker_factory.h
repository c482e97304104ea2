#pragma once

#include "ticker.h"

// Tickers over QTimer, on the thread that made them.
class QtTickerFactory : public TickerFactory {
public:
    std::unique_ptr<Ticker> makeTicker() override;
};
