#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

// The body of an answer of the account or configuration server, read
// within ReplyLimit's bounds. An answer too large or unreadable fails with
// an AccountApiError the user can read.
QByteArray readAccountReply(QNetworkReply* reply);
// The sentence for an answer over the limit.
QString answerTooLargeText();
