#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The text form of the last online report's time in the preferences
// ("onlineDate"): local date and time, "2024-03-01 08:05:09.123", with
// three more digits of microseconds when the writer had them.
namespace OnlineDate {
QString format(const QDateTime& local);
// None for anything else than that form or a date that does not exist.
std::optional<QDateTime> parse(const QString& text);
} // namespace OnlineDate
