#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Keeps the event loop turning until cond holds; false when it still does
// not after ms milliseconds. For what other processes do, which has no
// signal to wait on here.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}
