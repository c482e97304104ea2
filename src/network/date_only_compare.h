#pragma once

#include <QDateTime>

// Whether two date-times fall on the same calendar day, each taken in the
// zone it carries; the time of day does not count. The online report
// sends at most one report a day with it.
namespace DateOnlyCompare {
bool isSameDate(const QDateTime& a, const QDateTime& b);
}
