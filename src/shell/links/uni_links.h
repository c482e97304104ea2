#pragma once

#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

#include "handle_uri_link.h"

// A link or its argument form to the multi-window manager; true when taken
// as a request (or when it brought the main window to the front).
bool handleUriLink(const UriLinkInput& input);

// The start-up link. On this platform a link arrives as the launch
// arguments: when another main instance runs, they are handed to it and this
// instance ends (answer true, so that its window stays hidden); otherwise
// this instance becomes the one that receives later links, registers itself
// as the handler of the scheme, and answers false (the caller then handles
// the launch arguments).
QCoro::Task<bool> initUniLinks();

// Links received while the program runs. Ends when the subscription goes.
class UniLinksSubscription {
public:
    UniLinksSubscription() = default;
    explicit UniLinksSubscription(QMetaObject::Connection c) : c_(std::move(c)) {}
    UniLinksSubscription(UniLinksSubscription&& o) noexcept : c_(std::exchange(o.c_, {})) {}
    UniLinksSubscription& operator=(UniLinksSubscription&& o) noexcept
    {
        cancel();
        c_ = std::exchange(o.c_, {});
        return *this;
    }
    ~UniLinksSubscription() { cancel(); }
    void cancel() { QObject::disconnect(c_); }

private:
    QMetaObject::Connection c_;
};

// With handleByUi each link is handled here; without (the connection
// manager) it goes to the core, which hands it to the instances.
UniLinksSubscription listenUniLinks(bool handleByUi = true);

// The launch arguments that ask for a session or are a link of the scheme.
bool argsCarryLink(const QStringList& args);

// The main window's ready step for links: the start-up link, else the
// launch arguments. True when a session was requested, so the main window
// stays hidden; false when the main window should be shown.
QCoro::Task<bool> handleStartupLinks(QStringList bootArgs);
