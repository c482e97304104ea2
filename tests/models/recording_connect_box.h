/*
 * Logs each connect-box call as one line in call order: login, toast with its text, or connect
 * with the id and file-transfer flag.
 */
#pragma once

#include "connect_box_port.h"

#include <QStringList>

class RecordingConnectBox : public ConnectBoxPort {
public:
    QStringList calls;
    void showLogin() override { calls << "login"; }
    void toast(const QString& text) override { calls << "toast " + text; }
    QCoro::Task<> connect(QString id, bool isFileTransfer) override
    {
        calls << QStringLiteral("connect %1 ft=%2").arg(id).arg(isFileTransfer);
        co_return;
    }
};
