#pragma once

#include <QString>

#include <memory>

#include "observable.h"

class WindowCorePort;

// The observable tab label of a peer: its alias when it has one, else the
// id. Registered (or set again) in the instance's registry under the
// device's note-name tag (PeerStringOption::tag), the one the rename sets,
// so that renaming the peer updates every label that shows it.
std::shared_ptr<rx::Observable<QString>> peerAliasLabel(WindowCorePort* core, const QString& peerId);
