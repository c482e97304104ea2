#pragma once

#include "kit_codec.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class KitNative;
class QLocalSocket;

// A session window's connection to the hosting instance.
class KitClient : public QObject {
    Q_OBJECT
public:
    explicit KitClient(KitNative& native);
    // Calls still waiting for their answer fail: nothing awaits in vain.
    ~KitClient() override;

    // Connects and proves the window id with the one-time token; blocks for
    // at most a few seconds (it runs before the event loop starts).
    bool connectTo(const QString& server, int windowId, const QString& token);

    void request(const QString& channel, const QString& method, const QVariant& arguments, KitDone done);

signals:
    void lost();

private:
    void onReadyRead();
    void onFrame(const QVariantMap& frame);
    void onDisconnected();
    void failPending(const QString& why);

    KitNative& native_;
    QLocalSocket* socket_ = nullptr;
    KitCodec codec_;
    QHash<qint64, KitDone> pending_;
    qint64 nextId_ = 0;
};
