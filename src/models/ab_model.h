#pragma once

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

// The address book of the signed-in user. For now it holds no peers: the
// sync with the address-book server, the cache and the peer list come with
// the address-book work. In the main instance it already runs its 500 ms
// tick so that the timing of the instance stays as it will be.
class AbModel : public QObject {
    Q_OBJECT
public:
    explicit AbModel(bool mainInstance, QObject* parent = nullptr);

    // Loads the cached address book once a user is signed in; errors are
    // only printed. Nothing is cached yet.
    QCoro::Task<> loadCache();

private:
    QTimer tick_;
};
