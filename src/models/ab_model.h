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

    // The password the peer `id` was reached with, kept with its entry;
    // true when an entry changed. Nothing is kept yet.
    virtual bool changePassword(const QString& id, const QString& password)
    {
        (void)id;
        (void)password;
        return false;
    }
    // Sends the address book to the server.
    virtual QCoro::Task<> pushAb(bool toastIfFail, bool toastIfSucc)
    {
        (void)toastIfFail;
        (void)toastIfSucc;
        co_return;
    }

private:
    QTimer tick_;
};
