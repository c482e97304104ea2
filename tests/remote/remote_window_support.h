#pragma once

// What the tests of the remote-desktop window over the stand-in core's
// simulated peers share: events into a page's session as the peer's core
// sends them, what the peer got as input, and the turns that let removed
// pages run their disposal.
#include "../bridge/standin_core.h"
#include "ffi.h"
#include "remote_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace testing {

inline QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Lets the pages that were removed run their disposal.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainCore();
    }
}

inline QByteArray sessionIdOf(RemotePage* p)
{
    return p->ffi()->sessionId.toString(QUuid::WithoutBraces).toUtf8();
}

// An event of the session's stream, as the peer's core would send it.
inline bool injectEvent(RemotePage* p, const QJsonObject& event)
{
    auto inject = STANDIN_HOOK(tessaro_test_inject_session_event);
    return inject(sessionIdOf(p).constData(), json(event).toUtf8().constData()) == 1;
}

// What the simulated peer of a session got as input.
inline QJsonArray peerInput(const QUuid& session)
{
    auto journal = STANDIN_HOOK(tessaro_test_sim_input_journal);
    auto release = STANDIN_HOOK(tessaro_test_free);
    char* text = journal(session.toString(QUuid::WithoutBraces).toUtf8().constData());
    if (!text)
        return {};
    const QJsonArray entries = QJsonDocument::fromJson(text).array();
    release(text);
    return entries;
}

} // namespace testing
