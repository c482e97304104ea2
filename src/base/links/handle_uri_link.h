#pragma once

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

#include "uni_link_target.h"

// One of the three forms a link arrives in.
struct UriLinkInput {
    std::optional<QStringList> cmdArgs;
    std::optional<QUrl> uri;
    std::optional<QString> uriString;
};

// Turns a link or its argument form into a session request for the target,
// run on a later turn of the event loop. True when the input was taken as a
// request (or brought the main window to the front).
bool handleUriLinkWith(const std::shared_ptr<UniLinkTarget>& target, const UriLinkInput& input);
