#pragma once

#include "observable.h"
#include "translate.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ServerCorePort;
class ServerModel;
class ModelTimers;
struct DevicePanelState;

// This device's ID and the password others connect with, as the panel
// shows them. In the temporary-password modes the password follows the
// server model's text; in the permanent mode it is read once from the
// core. One second after the panel starts the first read decides which.
class MyDevicePanelModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        ServerModel* server = nullptr;
        std::shared_ptr<ServerCorePort> core;
        std::shared_ptr<ModelTimers> timers;
        DevicePanelState* state = nullptr;
        Translate translate;
    };

    explicit MyDevicePanelModel(Services services, QObject* parent = nullptr);
    ~MyDevicePanelModel() override;

    QString idText() const;
    // The password itself, also while it is masked.
    QString password() const;
    bool hidden() const;
    void toggleHidden();
    // One "•" per character, for the box under the pointer while masked.
    QString maskedPassword() const;
    // The text the ID's copy button puts on the clipboard.
    QString copyText() const;

    // Schedules the first password read one second from now.
    void start();
    QCoro::Task<> firstRead();
    // Switches to the method; a temporary one always gets a fresh password.
    QCoro::Task<> switchPassword(QString method);
    // The permanent password for the Set Password dialog; none when it
    // cannot be read (the dialog then does not open).
    QCoro::Task<std::optional<QString>> readPermanentPassword();

    // The Set Password dialog's submit, shared with the device list: none
    // when the password was stored (the dialog closes), else the error to
    // show (the dialog stays open). An empty entry is stored without rules.
    static QCoro::Task<std::optional<QString>> storePermanentPassword(ServerModel& server, QString entry,
                                                                      Translate translate);

    static bool isTemporaryMethod(const QString& method);
    ServerModel* server() const { return s_.server; }

signals:
    // The panel shows something else now.
    void changed();

private:
    void follow(bool follows);

    Services s_;
    int firstReadTimer_ = 0;
    bool follows_ = false;
    QString own_ = QStringLiteral("-");
    rx::Subscription<QString> passwordSub_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
