#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "dialog_port.h"
#include "shared_registry.h"

// Records what the dialogs ask of the program; registered as the
// instance's DialogPort by install().
class FakeDialogPort : public DialogPort {
public:
    std::function<QString(const QString&)> translation = [](const QString& t) { return t; };
    bool portForward = false;
    QPointer<QWidget> overlay;
    QStringList closed; // the session ids, "<current>" for none
    QList<QUrl> opened;

    QString translate(const QString& text) override { return translation(text); }
    bool isPortForwardInstance() override { return portForward; }
    void closeConnection(const std::optional<QString>& id) override { closed << id.value_or("<current>"); }
    void openUrl(const QUrl& url) override { opened << url; }
    QWidget* rootOverlay() override { return overlay; }

    static std::shared_ptr<FakeDialogPort> install()
    {
        auto port = std::make_shared<FakeDialogPort>();
        rx::SharedRegistry::instance().put<DialogPort>(port);
        return port;
    }
};
