#pragma once

#include <QIcon>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "remote_mouse_time_port.h"

// Small views; each is a new widget the caller places.
namespace rx {
template <class T>
class Observable;
}

// The unread count in a red circle; nothing while the count (none: 0) is below 1.
QWidget* unreadMessageCountBuilder(rx::Observable<int>* count, int size = 16, int fontSize = 10);
// The icon (default: a chat bubble) with a small unread badge on its top-right corner.
QWidget* unreadTopRightBuilder(rx::Observable<int>* count, const QIcon& icon = {});
// The child under the guard against pointer input driven by a peer, which
// `mouse` measures.
QWidget* buildRemoteBlock(QWidget* child, std::shared_ptr<RemoteMouseTimePort> mouse,
                          std::function<QCoro::Task<bool>()> use = {});
// An empty box until value is there, then builder(value).
QWidget* futureBuilder(QCoro::Task<QVariant> value, std::function<QWidget*(const QVariant&)> builder);
