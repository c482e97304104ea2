#pragma once

#include "http_reply.h"
#include "http_request_type.h"

#include <QObject>

#include <memory>

class HttpWrapper;

// The caller's handle on one transfer. It may be destroyed right after
// perform(): the pool and the reply keep what the transfer needs.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    void setUrl(const QString& url);
    void setType(HTTP::RequestType type);
    void setFollowRedirects(bool follow);
    void setRetryCount(int count);
    void setTimeout(int seconds);
    void setPostData(const QString& data);
    void addParam(const QString& key, const QString& value);
    void addHeader(const QString& name, const QString& value);
    void setFilePath(const QString& path);
    void setUploadFile(const QString& path);
    void setFormUpload(const QString& filePath, const QString& fileName, const QString& path);
    void setFormFile(const QString& filePath, const QString& fieldName);
    void setCaBundle(const QString& path);

    // Synchronous: runs here, signals emitted before it returns.
    // Asynchronous: queued on the pool, signals delivered on this thread.
    ReplyPtr perform(HTTP::RequestType type, bool async = true);

private:
    std::shared_ptr<HttpWrapper> wrapper_;
};
