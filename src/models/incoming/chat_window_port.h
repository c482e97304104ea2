#pragma once

#include <qcoro/qcorotask.h>

// The window around a controlling session, as its chat sees it: a message
// to a tab in the back of a maximised window brings the window forward.
// The page that shows the session hands one in its `SessionPorts`.
class ChatWindowPort {
public:
    virtual ~ChatWindowPort() = default;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<> bringOnTop() = 0;
};
