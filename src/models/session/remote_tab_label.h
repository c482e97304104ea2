#pragma once

#include "translate.h"

#include <QString>

#include <functional>

// What a remote-desktop tab shows of its connection: the icon of how the
// session is carried and a tooltip with the peer's fingerprint.
class RemoteTabLabel {
public:
    // "assets/" + secure + direct + ".svg": secure, secure_relay, insecure
    // or insecure_relay.
    static QString iconAsset(const QString& secure, const QString& direct);
    // The connection text, then the fingerprint ("N/A" when empty); one
    // longer than 40 characters goes on two lines, 39 on the first.
    static QString tooltip(const QString& secure, const QString& direct, const QString& fingerprint,
                           const Translate& translate);
};
