/*
 * Backs the remote-connection panel. It reads and writes the connect mode kept in
 * DevicePanelState, and on a connect press it checks the login and the typed ID before handing the
 * connection to ConnectBoxPort.
 */
#include "remote_panel_model.h"

#include "connect_box_port.h"
#include "device_panel_state.h"
#include "url_link_args.h"
#include "user_instance.h"

RemotePanelModel::RemotePanelModel(DevicePanelState& state, UserInstance& user, ConnectBoxPort& port) :
    state_(state), user_(user), port_(port)
{
}

int RemotePanelModel::mode() const
{
    return state_.connectMode;
}

void RemotePanelModel::setMode(int mode)
{
    // Any mode other than 1 is stored as 0, so setMode(2) gives 0.
    state_.connectMode = mode == 1 ? 1 : 0;
}

QCoro::Task<> RemotePanelModel::connectPressed()
{
    if (!user_.isLogin()) {
        port_.showLogin();
        co_return;
    }
    // The ID goes through trimID and then loses surrounding blanks, so an entry of only blanks
    // counts as empty.
    const QString id = trimID(idField.text()).trimmed();
    if (id.isEmpty()) {
        port_.toast(QStringLiteral("设备码不能为空"));
        co_return;
    }
    // A non-empty refusal text stops the connect and is shown as a toast.
    if (const QString refusal = peerIdRefusalText(id); !refusal.isEmpty()) {
        port_.toast(refusal);
        co_return;
    }
    co_await port_.connect(id, state_.connectMode == 1);
}
