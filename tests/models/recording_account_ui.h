/*
 * Records the account port's toasts in call order and counts dismiss-all calls, for tests to read
 * back.
 */
#pragma once

#include "account_ui_port.h"

#include <QStringList>

class RecordingAccountUi : public AccountUiPort {
public:
    QStringList toasts;
    int dismissed = 0;
    void toast(const QString& text) override { toasts << text; }
    void dismissAllDialogs() override { ++dismissed; }
};
