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
    ~KitClient() override;

    // Connects and proves the window id with the one-time token; blocks for
    // at most a few seconds (it runs before the event loop starts).
    bool connectTo(const QString& server, int windowId, const QString& token);

    using Done = std::function<void(bool ok, const QVariant& value, const QString& code, const QString& message)>;
    void request(const QString& channel, const QString& method, const QVariant& arguments, Done done);

signals:
    void lost();

private:
    void onReadyRead();
    void onFrame(const QVariantMap& frame);
    void onDisconnected();

    KitNative& native_;
    QLocalSocket* socket_ = nullptr;
    KitCodec codec_;
    QHash<qint64, Done> pending_;
    qint64 nextId_ = 0;
};
