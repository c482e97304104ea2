#include "http_reply.h"

#include <QStringList>
#include <QThread>

namespace {
// A large download calls back for every chunk; the window only needs a few
// updates a second, so unchanged or too frequent figures are not posted.
constexpr qint64 kProgressIntervalMs = 30;
} // namespace

HttpReply::HttpReply(QObject* parent) :
    QObject(parent) { }

bool HttpReply::hasHeader(const QString& name) const
{
    return headerTable_.contains(name.toLower());
}

QString HttpReply::headerValue(const QString& name) const
{
    return headerTable_.value(name.toLower());
}

void HttpReply::parseHeaders()
{
    if (rawHeaders_.isEmpty())
        return;
    const QStringList pieces = QString::fromUtf8(rawHeaders_).split(QStringLiteral("\r\n"));
    for (const QString& raw : pieces) {
        const QString piece = raw.trimmed();
        const int colon = piece.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        headerTable_.insert(piece.left(colon).trimmed().toLower(), piece.mid(colon + 1).trimmed());
    }
}

void HttpReply::reportProgress(qint64 total, qint64 now, bool force)
{
    if (total == lastTotal_ && now == lastNow_)
        return;
    const bool complete = total > 0 && now >= total;
    if (!force && !complete && sinceLastProgress_.isValid()
        && sinceLastProgress_.elapsed() < kProgressIntervalMs)
        return;
    lastTotal_ = total;
    lastNow_ = now;
    sinceLastProgress_.start();
    if (QThread::currentThread() == thread()) {
        emit progress(total, now);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, total, now] { emit progress(total, now); }, Qt::QueuedConnection);
}

void HttpReply::reportFinished(const ReplyPtr& self)
{
    if (finishedPosted_.exchange(true))
        return; // exactly once per reply
    if (QThread::currentThread() == thread()) {
        finishedDelivered_ = true;
        emit finished(self);
        return;
    }
    // The posted call holds the reply, so it outlives the transfer object.
    QMetaObject::invokeMethod(
        this,
        [self] {
            self->finishedDelivered_ = true;
            emit self->finished(self);
        },
        Qt::QueuedConnection);
}
