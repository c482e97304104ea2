#pragma once

#include "ab_model.h"
#include "fake_core_events.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

namespace testing {

// A recent record in the full form the core sends; "id|alias|hostname|platform".
inline QJsonObject recentRecord(const QString& spec)
{
    const QStringList f = spec.split(QLatin1Char('|'));
    return {{QStringLiteral("id"), f.value(0)},
            {QStringLiteral("hash"), QString()},
            {QStringLiteral("username"), QString()},
            {QStringLiteral("hostname"), f.value(2)},
            {QStringLiteral("platform"), f.value(3)},
            {QStringLiteral("alias"), f.value(1)},
            {QStringLiteral("tags"), QJsonArray()},
            {QStringLiteral("forceAlwaysRelay"), QStringLiteral("false")},
            {QStringLiteral("rdpPort"), QString()},
            {QStringLiteral("rdpUsername"), QString()}};
}

// The core's "load_recent_peers" with these records, handed to the list's
// handlers.
inline void loadRecentPeers(FakeCoreEvents& events, const QStringList& specs)
{
    QJsonArray peers;
    for (const QString& s : specs)
        peers.append(recentRecord(s));
    const QVariantMap event {{QStringLiteral("name"), QStringLiteral("load_recent_peers")},
                             {QStringLiteral("peers"), QString::fromUtf8(QJsonDocument(peers).toJson(QJsonDocument::Compact))}};
    QVERIFY(events.deliver(event));
}

// An address book whose upload only counts.
class CountingAb : public AbModel {
public:
    int pushes = 0;
    QCoro::Task<bool> pushAb(bool, bool) override
    {
        ++pushes;
        co_return true;
    }
};

} // namespace testing
