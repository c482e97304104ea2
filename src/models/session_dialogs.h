#pragma once

#include <QString>

// The dialogs of one session as the session models reach them; the page
// that shows the session binds its dialog manager here.
class SessionDialogs {
public:
    virtual ~SessionDialogs() = default;
    virtual void dismissByTag(const QString& tag) = 0;
    virtual void dismissAll() = 0;
};
