#pragma once

#include "query_items.h"

#include <QString>
#include <QUrl>

#include <optional>

// Where the account requests go: a setting with its scheme. The requests
// carry SMS codes and tokens, so only https is taken, with the normal
// certificate checks; plain http only for a loopback host, which is how
// tests reach their own server.
class AccountApiEndpoint {
public:
    static QString defaultAddress();
    // The setting's address when it is acceptable; none otherwise.
    static std::optional<QUrl> accept(const QString& address);
    // The setting, or the default when it is empty or not acceptable.
    static AccountApiEndpoint fromSetting(const QString& address);

    explicit AccountApiEndpoint(QUrl base);
    const QUrl& base() const { return base_; }

    // base + path, the items form-encoded in UTF-8 in their order.
    QUrl url(const QString& path, const QueryItems& items) const;

private:
    QUrl base_;
};
