/*
 * Wraps a QTimer as a Ticker, and the factory hands out one new timer per call.
 */
#include "qt_ticker_factory.h"

#include <QTimer>

namespace {

class QtTicker : public Ticker {
public:
    void start(int periodMs, std::function<void()> onTick) override
    {
        // Dropping earlier connections means a restarted ticker calls only the newest callback.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
        timer_.start(periodMs);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<Ticker> QtTickerFactory::makeTicker()
{
    return std::make_unique<QtTicker>();
}
