#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testing {

// xdotool on the display of this process; true when it ran and succeeded.
inline bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Where a point of a widget (its middle when none is given) lies in its X
// window, as xdotool takes it.
inline QStringList xWindowPoint(QWidget* w, QPoint point = {})
{
    const QPoint p = w->mapTo(w->window(), point.isNull() ? w->rect().center() : point);
    return {QString::number(p.x()), QString::number(p.y())};
}

// A real click of the left button on a widget, at point (its middle when
// none is given).
inline bool xClick(QWidget* w, QPoint point = {})
{
    return xdotool(QStringList {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w->window()->winId())}
                   + xWindowPoint(w, point) + QStringList {QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace testing
