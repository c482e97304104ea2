/*
 * Declares the QTimer form of ModelTimers: owner_ parents each timer it starts, so all go with it,
 * and timers_ maps live ids to timers.
 */
#pragma once

#include "model_timers.h"

#include <QObject>

#include <map>

class QTimer;

// ModelTimers over QTimer on the UI loop.
class QtModelTimers : public ModelTimers {
public:
    QtModelTimers();
    ~QtModelTimers() override;
    int start(int ms, bool repeat, std::function<void()> callback) override;
    void stop(int id) override;
    qint64 nowMs() override;

private:
    QObject owner_;
    std::map<int, QTimer*> timers_;
    int nextId_ = 0;
};
