#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

// Notes every widget that is shown as a window of its own while the spy
// lives: on a desktop each such show maps a top-level, even one that a
// layout takes a moment later.
class WindowShowSpy : public QObject {
public:
    WindowShowSpy() { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowShowSpy() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Class name and size of each, in order.
    QStringList shown;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow())
                shown << QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(w->metaObject()->className())).arg(w->width()).arg(w->height());
        }
        return false;
    }
};
