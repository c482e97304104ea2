#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// Keeps the event loop turning until cond holds; false when it still does
// not after ms milliseconds. For what other processes do, which has no
// signal to wait on here. The default is generous: it only ends a run that
// failed, and a program that starts another under the sanitizers on a busy
// machine can take well over 20 s.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 60000)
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
