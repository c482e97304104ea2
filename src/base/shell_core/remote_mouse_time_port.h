#pragma once

#include <qcoro/qcorotask.h>

// When this computer's mouse last moved under a peer's control, as the core
// measures it: a check starts a measurement, the time (milliseconds since
// the epoch, not a number when unknown) is its result.
class RemoteMouseTimePort {
public:
    virtual ~RemoteMouseTimePort() = default;
    virtual QCoro::Task<> mainCheckMouseTime() = 0;
    virtual QCoro::Task<double> mainGetMouseTime() = 0;
};
