/*
 * Runs one HTTP transfer through libcurl's easy interface, using the settings that the setters
 * gather. run() picks a runner by type_. Each runner fills a Transfer with its own options and
 * hands it to perform(), which creates the handle, applies setupCommonOptions, performs the
 * transfer and records status and error text on reply_. The free callbacks route libcurl's
 * headers, body, file data and progress to the HttpReply, to a DownloadSink or back to the
 * wrapper. After the runner, run() sets the result code, repeats the last progress as final,
 * parses the headers and reports the reply finished.
 */
#include "http_wrapper.h"

#include "curl_easy.h"
#include "local_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

// libcurl's header callback hands each header chunk to the HttpReply given as HEADERDATA.
// Returning the full byte count tells libcurl that everything was taken; any other count would end
// the transfer with a write error.
size_t appendHeaders(char* data, size_t size, size_t count, void* user)
{
    static_cast<HttpReply*>(user)->appendHeaderData(data, size * count);
    return size * count;
}

// The body counterpart of appendHeaders, for the HttpReply given as WRITEDATA.
size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<HttpReply*>(user)->appendBody(data, size * count);
    return size * count;
}

// The download's file and the system's reason of a write that failed.
struct DownloadSink {
    FILE* file = nullptr;
    // Set from the first short write only, so a later failure never overwrites the first reason.
    int error = 0;
};

// Write callback of a download. Without a file it returns 0, which libcurl treats as a write
// error.
size_t writeFile(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<DownloadSink*>(user);
    if (!sink->file)
        return 0;
    // Cleared so that an error number left over from earlier calls is not taken as this write's
    // reason.
    errno = 0;
    const size_t written = std::fwrite(data, 1, size * count, sink->file);
    if (written != size * count && !sink->error)
        sink->error = errno ? errno : EIO;
    return written; // short: libcurl ends the transfer with a write error
}

// Read callback of a PUT. fread counts whole items of `size` bytes, so multiplying by size gives
// bytes; 0 at end of file ends the upload.
size_t readFile(char* data, size_t size, size_t count, void* user)
{
    return std::fread(data, size, count, static_cast<FILE*>(user)) * size;
}

// Passes only the download pair of totals on; returning 0 lets the transfer go on.
int downloadProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    static_cast<HttpWrapper*>(user)->onTransferProgress(dlTotal, dlNow);
    return 0;
}

// Passes only the upload pair of totals on.
int uploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow)
{
    static_cast<HttpWrapper*>(user)->onTransferProgress(ulTotal, ulNow);
    return 0;
}

// Stays 0 when no answer arrived or getinfo fails, because status starts at 0.
long statusOf(CURL* handle)
{
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// For example, "a b" becomes "a%20b" and "a&b" becomes "a%26b".
QByteArray percentEncoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding(); // keeps letters, digits and "-._~"
}

// What the download's file is given as its write buffer.
constexpr std::size_t kDownloadBuffer = 1 << 20;

} // namespace

HttpWrapper::HttpWrapper(QObject* parent) :
    QObject(parent) { }

// Zero or negative values keep the previous setting. The default 0 leaves CURLOPT_TIMEOUT at no
// limit.
void HttpWrapper::setTimeout(int seconds)
{
    if (seconds > 0)
        timeoutSeconds_ = seconds;
}

// Stored as "name:value" without a blank. Empty names are dropped, while an empty value still
// yields "name:".
void HttpWrapper::addHeader(const QString& name, const QString& value)
{
    if (!name.isEmpty())
        headerLines_ << QStringLiteral("%1:%2").arg(name, value);
}

// Both key and value are encoded, so '&' or '=' inside them cannot split a pair: key "q" with
// value "a&b" gives "q=a%26b". Empty keys are dropped.
void HttpWrapper::addParam(const QString& key, const QString& value)
{
    if (!key.isEmpty())
        params_ << QStringLiteral("%1=%2").arg(QString::fromLatin1(percentEncoded(key)),
                                               QString::fromLatin1(percentEncoded(value)));
}

// Read by runForm(false): the file goes under "sendfile", next to the "filename" and "path" text
// fields.
void HttpWrapper::setFormUpload(const QString& filePath, const QString& fileName, const QString& path)
{
    uploadFilePath_ = filePath;
    formFileName_ = fileName;
    formPath_ = path;
}

// Read by runForm(true): one file part under fieldName, sent with the file's own name.
void HttpWrapper::setFormFile(const QString& filePath, const QString& fieldName)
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

// Called from libcurl's progress callback during the transfer. The pair is kept so that run() can
// repeat it as the final report.
void HttpWrapper::onTransferProgress(qint64 total, qint64 now)
{
    lastTotal_ = total;
    lastNow_ = now;
    sawProgress_ = true;
    if (reply_)
        reply_->reportProgress(total, now);
}

// reply_ must be set. The text is libcurl's message for the code.
void HttpWrapper::setErrorText(int result)
{
    reply_->setErrorString(QString::fromUtf8(curl_easy_strerror(CURLcode(result))));
}

int HttpWrapper::run()
{
    if (!reply_) // run straight from a queue, without perform()
        reply_ = std::make_shared<HttpReply>();
    int result = 0;
    // -1 maps to CURLE_UNKNOWN_OPTION and any other unknown value to CURLE_UNSUPPORTED_PROTOCOL,
    // so the reply always receives a code.
    switch (int(type_)) {
    case HTTP::Post:
    case HTTP::Get:
        result = runGetPost();
        break;
    case HTTP::Download:
        result = runDownload();
        break;
    case HTTP::Put:
        result = runPut();
        break;
    case HTTP::FormUpload:
        result = runForm(false);
        break;
    case HTTP::FormFile:
        result = runForm(true);
        break;
    case HTTP::Head:
        result = runHead();
        break;
    case -1:
        result = CURLE_UNKNOWN_OPTION;
        break;
    default:
        result = CURLE_UNSUPPORTED_PROTOCOL;
        break;
    }
    reply_->setErrorCode(result);
    // Repeated only if a progress callback ran. Get, Post and Head leave progress off, so they
    // send no final progress report.
    if (sawProgress_)
        reply_->reportProgress(lastTotal_, lastNow_, true);
    // Headers are parsed only after the runner, from everything keepHeaders collected, including
    // those of redirect hops.
    reply_->parseHeaders();
    reply_->reportFinished(reply_);
    return result;
}

// Sets the options that every type shares and returns the first failing code. The header list is
// handed back through headerList so that its owner frees it with the handle.
int HttpWrapper::setupCommonOptions(CURL* handle, curl_slist** headerList)
{
    int rc = CURLE_FAILED_INIT;
    // url only has to live through the setopt call, because libcurl copies string options.
    const QByteArray url = buildUrl();
    if ((rc = curl_easy_setopt(handle, CURLOPT_URL, url.constData())) != CURLE_OK)
        return rc;
    // Nothing but http and https, also where a redirect points.
    if ((rc = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https")) != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) != CURLE_OK)
        return rc;
    // At most 5 redirects, each with the Referer set to the URL it came from. With following off,
    // a 3xx answer is returned as it is.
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
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when transfers
    // run on worker threads.
    if ((rc = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L)) != CURLE_OK)
        return rc;
    // 10 s to connect; timeoutSeconds_ bounds the whole transfer and leaves it unbounded at 0.
    if ((rc = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L)) != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(timeoutSeconds_))) != CURLE_OK)
        return rc;
    // Peer and host verification stay at libcurl's defaults (on); only the
    // store of trusted authorities may be chosen.
    if (!caBundle_.isEmpty()) {
        // Made absolute so that a relative path does not depend on the working directory at
        // transfer time.
        const QByteArray ca = QFile::encodeName(QFileInfo(caBundle_).absoluteFilePath());
        if ((rc = curl_easy_setopt(handle, CURLOPT_CAINFO, ca.constData())) != CURLE_OK)
            return rc;
    }
    // libcurl keeps the list pointer without copying it, so the list has to outlive the transfer;
    // that is why it is handed out through headerList.
    if (!headerLines_.isEmpty()) {
        for (const QString& line : headerLines_)
            *headerList = curl_slist_append(*headerList, line.toUtf8().constData());
        if ((rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, *headerList)) != CURLE_OK)
            return rc;
    }
    return rc;
}

// The one road of every transfer: handle, common options, the type's own
// options, perform (again after a time-out, as often as asked), status and
// error text. Everything libcurl holds is freed with the handle.
int HttpWrapper::perform(const Transfer& transfer)
{
    // A false CurlEasy means the handle could not be created.
    CurlEasy easy;
    if (!easy) {
        if (transfer.errorTextOnSetupFailure)
            setErrorText(CURLE_FAILED_INIT);
        return CURLE_FAILED_INIT;
    }
    // Common options go first, then the type's own. The first failure skips the transfer and sets
    // error text only when the Transfer asks for it.
    int rc = setupCommonOptions(easy.get(), easy.headerList());
    if (rc == CURLE_OK)
        rc = transfer.options(easy);
    if (rc != CURLE_OK) {
        if (transfer.errorTextOnSetupFailure)
            setErrorText(rc);
        return rc;
    }
    rc = curl_easy_perform(easy.get());
    // Only a time-out is retried, on the same handle with the same options. With retries 2, a
    // request that keeps timing out is performed 3 times and ends with CURLE_OPERATION_TIMEDOUT.
    for (int retry = 0; rc == CURLE_OPERATION_TIMEDOUT && retry < transfer.retries; ++retry)
        rc = curl_easy_perform(easy.get());
    const long status = statusOf(easy.get());
    reply_->setStatusCode(status);
    // With errorTextOnHttpError, any status other than 200, including 204 or 304, sets the text
    // from rc even when rc is CURLE_OK.
    if (rc != CURLE_OK || (transfer.errorTextOnHttpError && status != 200))
        setErrorText(rc);
    return rc;
}

// Options that every transfer with an answer body in memory sets.
int HttpWrapper::keepBody(CurlEasy& easy)
{
    int rc = CURLE_OK;
    if ((rc = curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, appendBody)) != CURLE_OK)
        return rc;
    return curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, reply_.get());
}

// Collects the raw header lines in the reply; run() parses them later with parseHeaders.
int HttpWrapper::keepHeaders(CurlEasy& easy)
{
    int rc = CURLE_OK;
    if ((rc = curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, appendHeaders)) != CURLE_OK)
        return rc;
    return curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, reply_.get());
}

// Picks the callback that passes on the upload pair or the download pair. It turns progress on,
// which libcurl leaves off by default. `this` must outlive the transfer.
int HttpWrapper::reportProgress(CurlEasy& easy, bool upload)
{
    int rc = CURLE_OK;
    if ((rc = curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, upload ? uploadProgress : downloadProgress))
        != CURLE_OK)
        return rc;
    if ((rc = curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, this)) != CURLE_OK)
        return rc;
    return curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
}

int HttpWrapper::runGetPost()
{
    const QByteArray post = postData_.toUtf8(); // alive until the transfer ends
    Transfer transfer;
    // Get and Post report no text for a set-up failure, but one for any
    // answer other than 200, as their callers expect.
    transfer.errorTextOnSetupFailure = false;
    transfer.errorTextOnHttpError = true;
    transfer.retries = retryCount_;
    // Captures by reference: post and the runner's other locals live until perform returns.
    transfer.options = [&](CurlEasy& easy) {
        int rc = CURLE_OK;
        if ((rc = keepHeaders(easy)) != CURLE_OK || (rc = keepBody(easy)) != CURLE_OK
            || (rc = curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 1L)) != CURLE_OK)
            return rc;
        // POSTFIELDS does not copy the bytes, so post must stay alive. The explicit size also
        // allows an empty body. Get sets nothing here and stays libcurl's default GET.
        if (type_ == HTTP::Post) {
            if ((rc = curl_easy_setopt(easy.get(), CURLOPT_POST, 1L)) == CURLE_OK
                && (rc = curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, long(post.size()))) == CURLE_OK)
                rc = curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, post.constData());
        }
        return rc;
    };
    return perform(transfer);
}

int HttpWrapper::runDownload()
{
    // Opened for appending, so the bytes an earlier run received stay in place and the transfer
    // continues after them.
    LocalFile file(filePath_, "ab+", kDownloadBuffer);
    if (!file) {
        // Nothing transferred: status 0, no error text; the system's reason
        // (a disk out of space or of inodes) still reaches the caller.
        reply_->setFileError(file.openError());
        return CURLE_OK;
    }
    DownloadSink sink {file.get(), 0};
    const curl_off_t length = file.length();
    Transfer transfer;
    transfer.options = [&](CurlEasy& easy) {
        CURL* h = easy.get();
        int rc = CURLE_OK;
        if ((rc = keepHeaders(easy)) != CURLE_OK || (rc = curl_easy_setopt(h, CURLOPT_POST, 0L)) != CURLE_OK
            || (rc = curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeFile)) != CURLE_OK
            || (rc = curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink)) != CURLE_OK
            || (rc = curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L)) != CURLE_OK)
            return rc;
        // With 4096 bytes already on disk, the request asks for the data from byte 4096 on. At 0
        // the whole file is requested.
        if (length > 0 && (rc = curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, length)) != CURLE_OK)
            return rc;
        if ((rc = reportProgress(easy, false)) != CURLE_OK)
            return rc;
        // A transfer slower than 1 byte/s for 5 s has stalled.
        if ((rc = curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L)) != CURLE_OK)
            return rc;
        return int(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 5L));
    };
    // sink.error is read only after perform, because writeFile fills it during the transfer.
    int rc = perform(transfer);
    int fileError = sink.error;
    // close() always runs, as it comes first in the condition. It flushes the 1 MiB buffer, so a
    // full disk may only show up here. Its failure turns a successful transfer into
    // CURLE_WRITE_ERROR carrying the close's error number.
    if (!file.close() && rc == CURLE_OK) {
        rc = CURLE_WRITE_ERROR;
        fileError = file.closeError();
        setErrorText(rc);
    }
    // libcurl's text says only that the write failed; the system says why
    // ("No space left on device").
    if (rc == CURLE_WRITE_ERROR && fileError != 0) {
        reply_->setFileError(fileError);
        reply_->setErrorString(reply_->errorString() + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::generic_category().message(fileError).c_str()));
    }
    return rc;
}

int HttpWrapper::runPut()
{
    // A file that cannot be opened ends with CURLE_READ_ERROR and its text before any handle
    // exists.
    LocalFile file(filePath_, "rb");
    if (!file) {
        setErrorText(CURLE_READ_ERROR);
        return CURLE_READ_ERROR;
    }
    // length() leaves the position at the end, so the file is rewound for readFile to start at
    // byte 0. INFILESIZE tells libcurl how many bytes will be sent.
    const curl_off_t length = file.length();
    std::rewind(file.get());
    Transfer transfer;
    transfer.options = [&](CurlEasy& easy) {
        CURL* h = easy.get();
        int rc = CURLE_OK;
        if ((rc = curl_easy_setopt(h, CURLOPT_READFUNCTION, readFile)) != CURLE_OK
            || (rc = curl_easy_setopt(h, CURLOPT_READDATA, file.get())) != CURLE_OK
            || (rc = curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, length)) != CURLE_OK
            || (rc = keepBody(easy)) != CURLE_OK || (rc = reportProgress(easy, true)) != CURLE_OK)
            return rc;
        // UPLOAD makes the http request a PUT.
        return int(curl_easy_setopt(h, CURLOPT_UPLOAD, 1L));
    };
    return perform(transfer);
}

int HttpWrapper::runForm(bool fileOnly)
{
    // Only checks that filePath_ opens; the file is closed again at once. The part itself reads
    // from uploadFilePath_.
    if (!LocalFile(filePath_, "rb"))
        return CURLE_OK; // nothing transferred: status 0, no error text
    // libcurl opens this path itself while sending, so it is made absolute and put in the
    // platform's file-name encoding.
    const QByteArray upload = QFile::encodeName(QFileInfo(uploadFilePath_).absoluteFilePath());
    Transfer transfer;
    transfer.options = [&](CurlEasy& easy) {
        int rc = CURLE_OK;
        if ((rc = keepBody(easy)) != CURLE_OK || (rc = reportProgress(easy, true)) != CURLE_OK)
            return rc;
        // The mime belongs to the CurlEasy and is freed with it. MIMEPOST turns the request into a
        // multipart POST.
        curl_mime* mime = easy.mime();
        if (!mime)
            return int(CURLE_OUT_OF_MEMORY);
        curl_mimepart* part = curl_mime_addpart(mime);
        if (fileOnly) {
            // curl_mime_name and curl_mime_filename copy their strings, so temporaries from toUtf8
            // are enough.
            curl_mime_name(part, formFieldName_.toUtf8().constData());
            if ((rc = curl_mime_filedata(part, upload.constData())) != CURLE_OK)
                return rc;
            curl_mime_filename(part, QFileInfo(uploadFilePath_).fileName().toUtf8().constData());
        } else {
            curl_mime_name(part, "sendfile");
            if ((rc = curl_mime_filedata(part, upload.constData())) != CURLE_OK)
                return rc;
            const QList<QPair<const char*, QByteArray>> fields {
                {"filename", formFileName_.toUtf8()}, {"path", formPath_.toUtf8()}, {"submit", "send"}};
            for (const auto& field : fields) {
                part = curl_mime_addpart(mime);
                curl_mime_name(part, field.first);
                // curl_mime_data copies the bytes, so the field list may go away when the lambda
                // returns.
                curl_mime_data(part, field.second.constData(), size_t(field.second.size()));
            }
        }
        return int(curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime));
    };
    return perform(transfer);
}

int HttpWrapper::runHead()
{
    Transfer transfer;
    transfer.options = [&](CurlEasy& easy) {
        int rc = CURLE_OK;
        // NOBODY makes this a HEAD request; only headers are collected, and the reply gets no
        // body.
        if ((rc = curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L)) != CURLE_OK)
            return rc;
        return keepHeaders(easy);
    };
    return perform(transfer);
}
