#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QTimer;

// Runs callback on the next turn of the event loop and then every period;
// stopping the returned timer stops the periodic runs only.
QTimer* periodic_immediate(std::chrono::milliseconds period, std::function<QCoro::Task<>()> callback,
                           QObject* parent = nullptr);
