#pragma once

#include <QString>

#include <optional>

// The figures of the connection-quality panel, as the core formats them;
// none until the first report of each.
struct QualityMonitorData {
    std::optional<QString> speed;
    std::optional<QString> fps;
    std::optional<QString> delay;
    std::optional<QString> targetBitrate;
    std::optional<QString> codecFormat;

    bool operator==(const QualityMonitorData&) const = default;
};
