#pragma once

#include "id_text_editing_controller.h"

#include <qcoro/qcorotask.h>

class ConnectBoxPort;
class UserInstance;
struct DevicePanelState;

// The connect box: the typed ID (kept while the page lives), the connect
// mode (kept for the whole instance) and the connect button, which asks
// for a sign-in first.
class RemotePanelModel {
public:
    RemotePanelModel(DevicePanelState& state, UserInstance& user, ConnectBoxPort& port);

    IDTextEditingController idField;

    int mode() const;
    void setMode(int mode);
    void clear() { idField.setText(QString()); }

    // Signed out: the login dialog and nothing else. An ID of blanks only
    // opens nothing and shows "设备码不能为空", an ID no session can take
    // (one with a comma) shows why. Otherwise the ID without its blanks is
    // connected in the mode shown.
    QCoro::Task<> connectPressed();

private:
    DevicePanelState& state_;
    UserInstance& user_;
    ConnectBoxPort& port_;
};
