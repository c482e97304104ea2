#pragma once

#include <QDateTime>

// When a plugin was released and published; 1970-01-01 00:00 UTC where
// the text is missing or does not parse.
struct PublishInfo {
    QDateTime lastReleased;
    QDateTime published;
};
