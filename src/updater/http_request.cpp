/*
 * Forwards each setting to a shared HttpWrapper, then runs it on the calling thread or queues it
 * on the pool. The pool's queue holds the wrapper by shared pointer, so this object can be
 * destroyed while the transfer runs.
 */
#include "http_request.h"

#include "http_manager.h"
#include "http_wrapper.h"

HttpRequest::HttpRequest(QObject* parent) :
    QObject(parent), wrapper_(std::make_shared<HttpWrapper>()) { }

HttpRequest::~HttpRequest() = default;

void HttpRequest::setUrl(const QString& url) { wrapper_->setUrl(url); }
void HttpRequest::setType(HTTP::RequestType type) { wrapper_->setType(type); }
void HttpRequest::setFollowRedirects(bool follow) { wrapper_->setFollowRedirects(follow); }
void HttpRequest::setRetryCount(int count) { wrapper_->setRetryCount(count); }
void HttpRequest::setTimeout(int seconds) { wrapper_->setTimeout(seconds); }
void HttpRequest::setPostData(const QString& data) { wrapper_->setPostData(data); }
void HttpRequest::addParam(const QString& key, const QString& value) { wrapper_->addParam(key, value); }
void HttpRequest::addHeader(const QString& name, const QString& value) { wrapper_->addHeader(name, value); }
void HttpRequest::setFilePath(const QString& path) { wrapper_->setFilePath(path); }
void HttpRequest::setUploadFile(const QString& path) { wrapper_->setUploadFile(path); }
void HttpRequest::setFormUpload(const QString& filePath, const QString& fileName, const QString& path)
{
    wrapper_->setFormUpload(filePath, fileName, path);
}
void HttpRequest::setFormFile(const QString& filePath, const QString& fieldName)
{
    wrapper_->setFormFile(filePath, fieldName);
}
void HttpRequest::setCaBundle(const QString& path) { wrapper_->setCaBundle(path); }

ReplyPtr HttpRequest::perform(HTTP::RequestType type, bool async)
{
    HttpManager::instance(); // libcurl's global set-up happens with the pool
    wrapper_->setType(type);
    // A new reply is made on each call, so each perform gets its own result and its own finished
    // signal.
    auto reply = std::make_shared<HttpReply>();
    wrapper_->setReply(reply);
    // When asynchronous, the pool shares ownership of the wrapper; otherwise run() executes the
    // whole transfer before perform returns.
    if (async)
        HttpManager::instance()->addTask(wrapper_);
    else
        wrapper_->run();
    return reply;
}
