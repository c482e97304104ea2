#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class HttpReply;
using ReplyPtr = std::shared_ptr<HttpReply>;

// The result of one request. The transfer's thread fills it; its signals are
// emitted on the thread that owns the reply (the caller's), queued when the
// transfer ran elsewhere, so a receiver connected right after perform()
// returns never misses one.
class HttpReply : public QObject {
    Q_OBJECT
public:
    explicit HttpReply(QObject* parent = nullptr);

    long statusCode() const { return statusCode_; }
    int errorCode() const { return errorCode_; }
    QString errorString() const { return errorString_; }
    // The system's error number of a failed open of, or write to, the
    // download's file (ENOSPC for a full disk); 0 when none failed.
    int fileError() const { return fileError_; }
    QByteArray headers() const { return rawHeaders_; }
    QByteArray body() const { return body_; }
    bool hasHeader(const QString& name) const;
    QString headerValue(const QString& name) const;
    bool isFinished() const { return finishedDelivered_.load(); }
    // True once the transfer has handed its end to the owner's thread, even
    // before that thread has delivered it; safe to read from any thread.
    bool isFinishPosted() const { return finishedPosted_.load(); }

    // Transfer side.
    void setStatusCode(long code) { statusCode_ = code; }
    void setErrorCode(int code) { errorCode_ = code; }
    void setErrorString(const QString& text) { errorString_ = text; }
    void setFileError(int error) { fileError_ = error; }
    void appendHeaderData(const char* data, size_t size) { rawHeaders_.append(data, int(size)); }
    void appendBody(const char* data, size_t size) { body_.append(data, int(size)); }
    void parseHeaders();

    // Emit on the owner's thread: directly when already there, else queued.
    void reportProgress(qint64 total, qint64 now, bool force = false);
    void reportFinished(const ReplyPtr& self);

signals:
    void finished(ReplyPtr reply);
    void progress(qint64 total, qint64 now);

private:
    long statusCode_ = 0;
    int errorCode_ = 0;
    QString errorString_;
    int fileError_ = 0;
    QByteArray rawHeaders_;
    QByteArray body_;
    QMap<QString, QString> headerTable_;

    std::atomic_bool finishedPosted_ {false};
    std::atomic_bool finishedDelivered_ {false};
    qint64 lastTotal_ = -1;
    qint64 lastNow_ = -1;
    QElapsedTimer sinceLastProgress_;
};

Q_DECLARE_METATYPE(ReplyPtr)
