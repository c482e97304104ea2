#pragma once

#include "remote_tab_args.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

// What the remote-desktop window's handler needs of the tab page that
// holds it: building a peer's page, asking a page about its session, and
// the window around it. The tab page implements it; tests record.
class RemoteTabHost {
public:
    virtual ~RemoteTabHost() = default;
    // Builds the peer's tab with its remote page and adds it to the
    // controller (which selects an existing tab of that key instead).
    virtual void addTab(const RemoteTabArgs& args) = 0;
    // The session ID of the tab's page; throws when the page's state does
    // not exist yet.
    virtual QUuid sessionIdOf(const QString& key) = 0;
    // The cached data JSON of the tab's session; throws when there is none.
    virtual QString cachedSessionData(const QString& key) = 0;
    virtual QString windowTitle(const QString& key) = 0;
    virtual QCoro::Task<> windowOnTop(int windowId) = 0;
    // Rebuilds the window's view tree.
    virtual void rebuild() = 0;
    virtual QCoro::Task<bool> confirmClosingTabs() = 0;
};
