#pragma once

#include "draggable.h"

#include <functional>

// The floating bar of back, home, recent-apps and hide buttons over the
// view of a mobile peer; the whole bar drags it.
class DraggableMobileActions : public Draggable {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onBackPressed;
        std::function<void()> onHomePressed;
        std::function<void()> onRecentPressed;
        std::function<void()> onHidePressed;
    };

    DraggableMobileActions(QPointF position, double width, double height, Actions actions, QWidget* parent);

private:
    QWidget* build(PanUpdate onPanUpdate);

    Actions actions_;
};
