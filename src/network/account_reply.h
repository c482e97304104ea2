#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// A GET to the account or configuration server (httpGet), its outcome
// checked: no answer, the time-out, an answer too large or a status outside
// 2xx fail with an AccountApiError the user can read. `what` names the
// request in the debug line, which never holds the address or a header:
// the query carries codes and tokens.
QCoro::Task<std::unique_ptr<QNetworkReply>> getAccountReply(QNetworkAccessManager& network, QNetworkRequest request,
                                                            int timeoutMs, QString what);

// The body of an answer of the account or configuration server, read
// within ReplyLimit's bounds. An answer too large or unreadable fails with
// an AccountApiError the user can read.
QByteArray readAccountReply(QNetworkReply* reply);
// The sentence for an answer over the limit.
QString answerTooLargeText();
