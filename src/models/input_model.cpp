/*
 * Turns pointer button bits into mouse button events, remembering the previous call's bits.
 */
#include "input_model.h"

#include <cstdlib>

MouseEvent InputModel::getMouseEvent(int eventButtons, const QString& type)
{
    MouseEvent event {lastButtons_, type};
    if (type == QLatin1String("mousemove")) {
        // With last bits 1 and new bits 3, the change is 2, which gives a mousedown of 2. From 3
        // back to 1, the change is -2, which gives a mouseup of 2.
        const int change = eventButtons - lastButtons_;
        if (change != 0)
            event = {std::abs(change), change < 0 ? QStringLiteral("mouseup") : QStringLiteral("mousedown")};
    } else if ((type == QLatin1String("mousedown") || type == QLatin1String("mouseup")) && eventButtons != 0) {
        event.buttons = eventButtons;
    }
    lastButtons_ = eventButtons;
    return event;
}
