/*
 * Starts the 500 ms tick only in the main instance; the cache load does nothing yet.
 */
#include "ab_model.h"

AbModel::AbModel(bool mainInstance, QObject* parent)
    : QObject(parent)
{
    if (mainInstance) {
        tick_.setInterval(500);
        tick_.start();
    }
}

QCoro::Task<> AbModel::loadCache()
{
    co_return;
}
