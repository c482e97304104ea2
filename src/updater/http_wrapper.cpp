#include "http_wrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <curl/curl.h>

namespace {

size_t appendHeaders(char *data, size_t size, size_t count, void *user)
{
    static_cast<HttpReply *>(user)->appendHeaderData(data, size * count);
    return size * count;
}

size_t appendBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<HttpReply *>(user)->appendBody(data, size * count);
    return size * count;
}

size_t writeFile(char *data, size_t size, size_t count, void *user)
{
    auto *file = static_cast<FILE *>(user);
    return file ? std::fwrite(data, size, count, file) * size : 0;
}

size_t readFile(char *data, size_t size, size_t count, void *user)
{
    return std::fread(data, size, count, static_cast<FILE *>(user)) * size;
}

int downloadProgress(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    static_cast<HttpWrapper *>(user)->onTransferProgress(dlTotal, dlNow);
    return 0;
}

int uploadProgress(void *user, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow)
{
    static_cast<HttpWrapper *>(user)->onTransferProgress(ulTotal, ulNow);
    return 0;
}

// Paths may hold any character: wide on Windows, the file-system encoding elsewhere.
FILE *openFile(const QString &path, const char *mode)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t *>(absolute.utf16()),
                   reinterpret_cast<const wchar_t *>(QString::fromLatin1(mode).utf16()));
#else
    return std::fopen(QFile::encodeName(absolute).constData(), mode);
#endif
}

curl_off_t lengthOf(FILE *file)
{
#ifdef _WIN32
    _fseeki64(file, 0, SEEK_END);
    return _ftelli64(file);
#else
    fseeko(file, 0, SEEK_END);
    return ftello(file);
#endif
}

long statusOf(CURL *handle)
{
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

QByteArray percentEncoded(const QString &text)
{
    return text.toUtf8().toPercentEncoding(); // keeps letters, digits and "-._~"
}

} // namespace

HttpWrapper::HttpWrapper(QObject *parent) : QObject(parent) {}

void HttpWrapper::setTimeout(int seconds)
{
    if (seconds > 0)
        timeoutSeconds_ = seconds;
}

void HttpWrapper::addHeader(const QString &name, const QString &value)
{
    if (!name.isEmpty())
        headerLines_ << QStringLiteral("%1:%2").arg(name, value);
}

void HttpWrapper::addParam(const QString &key, const QString &value)
{
    if (!key.isEmpty())
        params_ << QStringLiteral("%1=%2").arg(QString::fromLatin1(percentEncoded(key)),
                                               QString::fromLatin1(percentEncoded(value)));
}

void HttpWrapper::setFormUpload(const QString &filePath, const QString &fileName, const QString &path)
{
    uploadFilePath_ = filePath;
    formFileName_ = fileName;
    formPath_ = path;
}

void HttpWrapper::setFormFile(const QString &filePath, const QString &fieldName)
{
    uploadFilePath_ = filePath;
    formFieldName_ = fieldName;
}

QByteArray HttpWrapper::buildUrl() const
{
    QString url = url_;
    if (url.contains(QLatin1Char('?'))) {
        if (!url.endsWith(QLatin1Char('?')))
            url += QLatin1Char('&');
    } else {
        url += QLatin1Char('?');
    }
    url += params_.join(QLatin1Char('&'));
    return url.toUtf8();
}

void HttpWrapper::onTransferProgress(qint64 total, qint64 now)
{
    lastTotal_ = total;
    lastNow_ = now;
    sawProgress_ = true;
    if (reply_)
        reply_->reportProgress(total, now);
}

int HttpWrapper::run()
{
    int result = 0;
    switch (int(type_)) {
    case HTTP::Post:
    case HTTP::Get: result = runGetPost(); break;
    case HTTP::Download: result = runDownload(); break;
    case HTTP::Put: result = runPut(); break;
    case HTTP::FormUpload: result = runForm(false); break;
    case HTTP::FormFile: result = runForm(true); break;
    case HTTP::Head: result = runHead(); break;
    case -1: result = CURLE_UNKNOWN_OPTION; break;
    default: result = CURLE_UNSUPPORTED_PROTOCOL; break;
    }
    if (reply_) {
        reply_->setErrorCode(result);
        if (sawProgress_)
            reply_->reportProgress(lastTotal_, lastNow_, true);
        reply_->parseHeaders();
        reply_->reportFinished(reply_);
    }
    return result;
}

int HttpWrapper::setupCommonOptions(CURL *handle, curl_slist **headerList)
{
    int rc = CURLE_FAILED_INIT;
    const QByteArray url = buildUrl();
    if ((rc = curl_easy_setopt(handle, CURLOPT_URL, url.constData())) != CURLE_OK)
        return rc;
    // Nothing but http and https, also where a redirect points.
    if ((rc = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https")) != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) != CURLE_OK)
        return rc;
    if (followRedirects_) {
        if ((rc = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L)) != CURLE_OK)
            return rc;
        if ((rc = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L)) != CURLE_OK)
            return rc;
        if ((rc = curl_easy_setopt(handle, CURLOPT_AUTOREFERER, 1L)) != CURLE_OK)
            return rc;
    } else if ((rc = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L)) != CURLE_OK) {
        return rc;
    }
    if ((rc = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L)) != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L)) != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(timeoutSeconds_))) != CURLE_OK)
        return rc;
    // Peer and host verification stay at libcurl's defaults (on); only the
    // store of trusted authorities may be chosen.
    if (!caBundle_.isEmpty()) {
        const QByteArray ca = QFileInfo(caBundle_).absoluteFilePath().toLocal8Bit();
        if ((rc = curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData())) != CURLE_OK)
            return rc;
    }
    if (!headerLines_.isEmpty()) {
        for (const QString &line : headerLines_)
            *headerList = curl_slist_append(*headerList, line.toUtf8().constData());
        if ((rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, *headerList)) != CURLE_OK)
            return rc;
    }
    return rc;
}

void HttpWrapper::finishTransfer(int result, CURL *handle, bool setErrorText)
{
    reply_->setStatusCode(statusOf(handle));
    if (setErrorText)
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(result))));
}

int HttpWrapper::runGetPost()
{
    CURL *handle = curl_easy_init();
    if (!handle)
        return CURLE_FAILED_INIT;
    curl_slist *headers = nullptr;
    int rc = setupCommonOptions(handle, &headers);
    const QByteArray post = postData_.toUtf8(); // alive until the transfer ends
    if (rc == CURLE_OK) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeaders);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, reply_.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply_.get());
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        if (type_ == HTTP::Post) {
            if ((rc = curl_easy_setopt(handle, CURLOPT_POST, 1L)) == CURLE_OK
                && (rc = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(post.size()))) == CURLE_OK)
                rc = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, post.constData());
        }
    }
    if (rc == CURLE_OK) {
        rc = curl_easy_perform(handle);
        for (int retry = 0; rc == CURLE_OPERATION_TIMEDOUT && retry < retryCount_; ++retry)
            rc = curl_easy_perform(handle);
        const long status = statusOf(handle);
        finishTransfer(rc, handle, rc != CURLE_OK || status != 200);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    return rc;
}

int HttpWrapper::runDownload()
{
    FILE *file = openFile(filePath_, "ab+");
    if (!file)
        return CURLE_OK; // nothing transferred: status 0, no error text
    std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
    const curl_off_t length = lengthOf(file);

    int rc = CURLE_FAILED_INIT;
    CURL *handle = curl_easy_init();
    if (!handle) {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
        std::fclose(file);
        return rc;
    }
    curl_slist *headers = nullptr;
    rc = setupCommonOptions(handle, &headers);
    if (rc == CURLE_OK) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeaders);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, reply_.get());
        curl_easy_setopt(handle, CURLOPT_POST, 0L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeFile);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
        if (length > 0)
            curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, length);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, downloadProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        // A transfer slower than 1 byte/s for 5 s has stalled.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 5L);
        rc = curl_easy_perform(handle);
        if (std::fflush(file) != 0 && rc == CURLE_OK)
            rc = CURLE_WRITE_ERROR; // a full disk shows up here at the latest
        finishTransfer(rc, handle, rc != CURLE_OK);
    } else {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(rc))));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (std::fclose(file) != 0 && rc == CURLE_OK) {
        rc = CURLE_WRITE_ERROR;
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLE_WRITE_ERROR)));
    }
    return rc;
}

int HttpWrapper::runPut()
{
    FILE *file = openFile(filePath_, "rb");
    if (!file) {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLE_READ_ERROR)));
        return CURLE_READ_ERROR;
    }
    const curl_off_t length = lengthOf(file);
    std::rewind(file);
    int rc = CURLE_FAILED_INIT;
    CURL *handle = curl_easy_init();
    curl_slist *headers = nullptr;
    if (handle && (rc = setupCommonOptions(handle, &headers)) == CURLE_OK) {
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(handle, CURLOPT_READDATA, file);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, length);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply_.get());
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, uploadProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        rc = curl_easy_perform(handle);
        finishTransfer(rc, handle, rc != CURLE_OK);
    } else {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(rc))));
    }
    curl_slist_free_all(headers);
    if (handle)
        curl_easy_cleanup(handle);
    std::fclose(file);
    return rc;
}

int HttpWrapper::runForm(bool fileOnly)
{
    FILE *probe = openFile(filePath_, "rb");
    if (!probe)
        return CURLE_OK;
    std::fclose(probe);
    int rc = CURLE_FAILED_INIT;
    CURL *handle = curl_easy_init();
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    if (handle && (rc = setupCommonOptions(handle, &headers)) == CURLE_OK) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply_.get());
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, uploadProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        mime = curl_mime_init(handle);
        const QByteArray upload = QFileInfo(uploadFilePath_).absoluteFilePath().toLocal8Bit();
        curl_mimepart *part = curl_mime_addpart(mime);
        if (fileOnly) {
            curl_mime_name(part, formFieldName_.toUtf8().constData());
            curl_mime_filedata(part, upload.constData());
            curl_mime_filename(part, QFileInfo(uploadFilePath_).fileName().toUtf8().constData());
        } else {
            curl_mime_name(part, "sendfile");
            curl_mime_filedata(part, upload.constData());
            part = curl_mime_addpart(mime);
            curl_mime_name(part, "filename");
            curl_mime_data(part, formFileName_.toUtf8().constData(), CURL_ZERO_TERMINATED);
            part = curl_mime_addpart(mime);
            curl_mime_name(part, "path");
            curl_mime_data(part, formPath_.toUtf8().constData(), CURL_ZERO_TERMINATED);
            part = curl_mime_addpart(mime);
            curl_mime_name(part, "submit");
            curl_mime_data(part, "send", CURL_ZERO_TERMINATED);
        }
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime);
        rc = curl_easy_perform(handle);
        finishTransfer(rc, handle, rc != CURLE_OK);
    } else {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(rc))));
    }
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    if (handle)
        curl_easy_cleanup(handle);
    return rc;
}

int HttpWrapper::runHead()
{
    int rc = CURLE_FAILED_INIT;
    CURL *handle = curl_easy_init();
    curl_slist *headers = nullptr;
    if (handle && (rc = setupCommonOptions(handle, &headers)) == CURLE_OK) {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeaders);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, reply_.get());
        rc = curl_easy_perform(handle);
        finishTransfer(rc, handle, rc != CURLE_OK);
    } else {
        reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(rc))));
    }
    curl_slist_free_all(headers);
    if (handle)
        curl_easy_cleanup(handle);
    return rc;
}
