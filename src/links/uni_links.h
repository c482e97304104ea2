#pragma once

#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

#include "handle_uri_link.h"
#include "url_link_args.h"

// A link or its argument form to the instance's link target (which the UI
// module's root binds to the multi-window manager); true when taken as a
// request (or when it brought the main window to the front). Other
// instances than the main one leave links to it and answer false, as does
// an instance without a target.
bool handleUriLink(const std::shared_ptr<UniLinkTarget>& target, const UriLinkInput& input);

// The start-up link. On this platform a link arrives as the launch
// arguments: when another main instance runs, they are handed to it and this
// instance ends (answer true, so that its window stays hidden); otherwise
// this instance becomes the one that receives later links, registers itself
// as the handler of the scheme, and answers false (the caller then handles
// the launch arguments).
QCoro::Task<bool> initUniLinks();

// Links received while the program runs. The instance listens once however
// many views subscribe, so that each link is handled once; listening ends
// when the last subscription goes.
class UniLinksSubscription {
public:
    UniLinksSubscription() = default;
    explicit UniLinksSubscription(std::shared_ptr<QMetaObject::Connection> c) :
        c_(std::move(c)) { }
    void cancel() { c_.reset(); }
    bool active() const { return static_cast<bool>(c_); }

private:
    std::shared_ptr<QMetaObject::Connection> c_;
};

// The core, which passes a program link on to every instance.
class LinkCorePort {
public:
    virtual ~LinkCorePort() = default;
    virtual QCoro::Task<> sendUrlScheme(QString link) = 0;
};

// Each link is handled here, by `target`; or, with a core port (the
// connection manager's), it goes to the core, which hands it to the
// instances.
UniLinksSubscription listenUniLinks(std::shared_ptr<UniLinkTarget> target);
UniLinksSubscription listenUniLinks(std::shared_ptr<LinkCorePort> toCore);

// The debug line for a link received while the program runs, its password
// left out.
QString uriReceivedLine(const QStringList& args, bool handleByUi);

// The main window's ready step for links: the start-up link, else the
// launch arguments. True when a session was requested, so the main window
// stays hidden; false when the main window should be shown.
QCoro::Task<bool> handleStartupLinks(std::shared_ptr<UniLinkTarget> target, QStringList bootArgs);
