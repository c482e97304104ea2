/*
 * Writes and reads the onlineDate text in local time; parse accepts the optional microsecond
 * digits but keeps only milliseconds.
 */
#include "online_date.h"

#include <QRegularExpression>

QString OnlineDate::format(const QDateTime& local)
{
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> OnlineDate::parse(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})(\\d{3})?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    // Rejects text that matches the form but names no real date or time, such as month 13 or
    // February 30.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}
