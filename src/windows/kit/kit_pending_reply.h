#pragma once

#include <QObject>

#include "kit_reply.h"

// One outstanding kit request. Finishes exactly once, with a value or an
// error code and message.
class KitPendingReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isFinished() const { return finished_; }
    const KitReply& reply() const { return reply_; }

    void finish(const KitReply& reply)
    {
        if (finished_)
            return;
        finished_ = true;
        reply_ = reply;
        emit finished();
    }

signals:
    void finished();

private:
    bool finished_ = false;
    KitReply reply_;
};
