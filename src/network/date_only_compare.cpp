/*
 * Compares the year, month and day of each value's date in its own zone.
 */
#include "date_only_compare.h"

bool DateOnlyCompare::isSameDate(const QDateTime& a, const QDateTime& b)
{
    const QDate x = a.date();
    const QDate y = b.date();
    return x.year() == y.year() && x.month() == y.month() && x.day() == y.day();
}
