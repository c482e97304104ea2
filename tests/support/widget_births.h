#pragma once

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace testing {

// Counts the widgets that get a parent while it lives: every widget made in
// a view (or moved into one) passes through here, so a view that changes in
// place counts none.
class WidgetBirths : public QObject {
public:
    int count = 0;
    WidgetBirths() { qApp->installEventFilter(this); }
    ~WidgetBirths() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType())
            ++count;
        return false;
    }
};

} // namespace testing
