/*
 * Carries the session dialogs' requests to the core. getRemember is the only awaited call and
 * turns a std::exception into an empty answer; the other methods start the bridge's task under
 * runDetached with a label and return. login prefers the global FFI when globalFfi() yields one
 * and uses the bridge only otherwise.
 */
#include "bridge_session_dialog_core.h"

#include "bridge_core_helpers.h"
#include "detached_task.h"
#include "ffi.h"
#include "platform_ffi.h"
#include "shared_registry.h"

#include <QDebug>

QCoro::Task<std::optional<bool>> BridgeSessionDialogCore::getRemember(QUuid sessionId)
{
    // A std::exception is logged with the call's name and becomes std::nullopt, so callers see a
    // failure as no answer.
    try {
        co_return co_await coreBind().sessionGetRemember(sessionId);
    } catch (const std::exception& e) {
        qDebug() << "sessionGetRemember:" << e.what();
        co_return std::nullopt;
    }
}

void BridgeSessionDialogCore::peerOption(QUuid sessionId, const QString& name, const QString& value)
{
    // The value may be a password: the name alone goes to the debug output
    // when the call fails.
    runDetached(coreBind().sessionPeerOption(sessionId, name, value), "sessionPeerOption");
}

void BridgeSessionDialogCore::login(const QString& osUsername, const QString& osPassword, QUuid sessionId,
                                    const QString& password, bool remember)
{
    // When globalFfi() yields an object, login goes there alone and the bridge is not called; both
    // paths get the same five values, in different orders.
    if (const auto global = globalFfi()) {
        global->login(osUsername, osPassword, sessionId, password, remember);
        return;
    }
    runDetached(coreBind().sessionLogin(sessionId, osUsername, osPassword, password, remember), "sessionLogin");
}

void BridgeSessionDialogCore::restartRemoteDevice(QUuid sessionId)
{
    runDetached(coreBind().sessionRestartRemoteDevice(sessionId), "sessionRestartRemoteDevice");
}

void BridgeSessionDialogCore::elevateDirect(QUuid sessionId)
{
    runDetached(coreBind().sessionElevateDirect(sessionId), "sessionElevateDirect");
}

// The label carries only the call's name, not the username or password.
void BridgeSessionDialogCore::elevateWithLogon(QUuid sessionId, const QString& username, const QString& password)
{
    runDetached(coreBind().sessionElevateWithLogon(sessionId, username, password), "sessionElevateWithLogon");
}
