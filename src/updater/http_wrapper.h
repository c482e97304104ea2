#pragma once

#include "http_i_request.h"
#include "http_reply.h"
#include "http_request_type.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CurlEasy;
struct curl_slist;
typedef void CURL;

// One transfer and its settings, run by HttpRequest::perform on the caller's
// thread or by a worker of HttpManager. Only http and https are spoken (also
// after redirects) and server certificates are always verified.
class HttpWrapper : public QObject, public HTTP::IRequest {
    Q_OBJECT
public:
    explicit HttpWrapper(QObject* parent = nullptr);

    void setType(HTTP::RequestType type) { type_ = type; }
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    void setRetryCount(int count) { retryCount_ = count; }
    void setTimeout(int seconds);
    void setPostData(const QString& data) { postData_ = data; }
    void setUrl(const QString& url) { url_ = url; }
    void addHeader(const QString& name, const QString& value);
    void addParam(const QString& key, const QString& value);
    void setFilePath(const QString& path) { filePath_ = path; }
    void setUploadFile(const QString& path) { uploadFilePath_ = path; }
    void setFormUpload(const QString& filePath, const QString& fileName, const QString& path);
    void setFormFile(const QString& filePath, const QString& fieldName);
    // Trusted authorities for https; libcurl's default store when empty.
    void setCaBundle(const QString& path) { caBundle_ = path; }
    void setReply(const ReplyPtr& reply) { reply_ = reply; }
    ReplyPtr reply() const { return reply_; }

    int run() override;
    int setupCommonOptions(CURL* handle, curl_slist** headerList);
    QByteArray buildUrl() const;

    // libcurl's progress callback target
    void onTransferProgress(qint64 total, qint64 now);

private:
    // What a request type adds to the one transfer road.
    struct Transfer {
        std::function<int(CurlEasy&)> options; // the type's own options; a libcurl code
        bool errorTextOnSetupFailure = true;
        bool errorTextOnHttpError = false; // a status other than 200 sets the text too
        int retries = 0; // performed again after a time-out
    };
    int perform(const Transfer& transfer);
    int keepBody(CurlEasy& easy);
    int keepHeaders(CurlEasy& easy);
    int reportProgress(CurlEasy& easy, bool upload);
    void setErrorText(int result);

    int runGetPost();
    int runDownload();
    int runPut();
    int runForm(bool fileOnly);
    int runHead();

    HTTP::RequestType type_ = HTTP::Get;
    bool followRedirects_ = true;
    int retryCount_ = 0;
    int timeoutSeconds_ = 0;
    QString postData_;
    QString url_;
    QStringList headerLines_;
    QStringList params_;
    QString filePath_;
    QString formFileName_;
    QString formPath_;
    QString uploadFilePath_;
    QString formFieldName_;
    QString caBundle_;
    ReplyPtr reply_;
    qint64 lastTotal_ = 0;
    qint64 lastNow_ = 0;
    bool sawProgress_ = false;
};
