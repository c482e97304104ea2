#pragma once

namespace HTTP {

// What the worker pool queues and runs: one transfer, returning its libcurl
// result code.
class IRequest {
public:
    virtual ~IRequest() = default;
    virtual int run() = 0;
};

} // namespace HTTP
