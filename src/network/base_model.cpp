/*
 * Parses the account envelope from JSON, throwing one user-facing error for any shape it refuses.
 */
#include "base_model.h"

#include "account_api_error.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

QString invalidAnswer()
{
    return QStringLiteral("服务器应答无效");
}

} // namespace

BaseModel BaseModel::fromJson(const QJsonObject& object)
{
    const QJsonValue code = object.value(QLatin1String("code"));
    const QJsonValue msg = object.value(QLatin1String("msg"));
    if (!code.isDouble())
        throw AccountApiError(invalidAnswer());
    const double c = code.toDouble();
    // JSON numbers are doubles, so 0.5 or 1e10 is refused here; only an integral value in int
    // range becomes code.
    if (std::floor(c) != c || c < std::numeric_limits<int>::min() || c > std::numeric_limits<int>::max())
        throw AccountApiError(invalidAnswer());
    if (!msg.isString())
        throw AccountApiError(invalidAnswer());
    BaseModel m;
    m.code = int(c);
    m.msg = msg.toString();
    // data may be anything, a missing value included, and is not checked.
    m.data = object.value(QLatin1String("data"));
    return m;
}

BaseModel BaseModel::fromJsonString(const QByteArray& utf8)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AccountApiError(invalidAnswer());
    return fromJson(doc.object());
}
