#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

// One request to a server, sent and waited for the same way everywhere:
// the body is bounded by ReplyLimit (asked for gzip, aborted past 64 MiB),
// the time-out covers the whole exchange, not only a pause in it, so a
// server that trickles its answer cannot hold a request open for ever, and
// what came back is told apart as an HTTP status, no answer, the time-out
// or an answer too large. The caller reads the body (ReplyLimit::read or
// readAccountReply) and turns the outcome into its own error.
struct HttpAnswer {
    enum class Outcome { Answered,
                         NoAnswer,
                         TimedOut,
                         TooLarge };

    Outcome outcome = Outcome::NoAnswer;
    // The HTTP status when answered, else 0.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The client's description of what went wrong, for no answer.
    QString errorText;
    // Finished, its body not yet read.
    std::unique_ptr<QNetworkReply> reply;

    bool answered() const { return outcome == Outcome::Answered; }
    bool succeeded() const { return answered() && status >= 200 && status < 300; }
};

// timeoutMs 0: no time-out of its own.
QCoro::Task<HttpAnswer> httpGet(QNetworkAccessManager& network, QNetworkRequest request, int timeoutMs);
QCoro::Task<HttpAnswer> httpPost(QNetworkAccessManager& network, QNetworkRequest request, QByteArray body,
                                 int timeoutMs);
