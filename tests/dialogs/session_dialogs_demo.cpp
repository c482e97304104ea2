// Not a test: one session dialog in a window, to look at it.
// Argument: password, login, both, wrong, accept, block, request, uac,
// elevation-error, relay, waiting, restart, record, close, error.
#include "dialog_port.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "session_dialog_views.h"

#include <QApplication>
#include <QRadioButton>
#include <QTimer>

namespace {

// Stands in for the session's core: getRemember resolves at once to true and the other overrides
// shown return without doing anything, so a button pressed in a shown dialog reaches no connection
// or remote device.
class QuietCore : public SessionDialogCore {
public:
    QCoro::Task<std::optional<bool>> getRemember(QUuid) override { co_return true; }
    void peerOption(QUuid, const QString&, const QString&) override { }
    void login(const QString&, const QString&, QUuid, const QString&, bool) override { }
    void restartRemoteDevice(QUuid) override { }
    void elevateDirect(QUuid) override { }
    void elevateWithLogon(QUuid, const QString&, const QString&) override { }
};

} // namespace

// Opens an empty window and, once the event loop runs, shows the one dialog named by the first
// argument. With no argument it shows the password dialog, and a name that no branch matches falls
// through to the plain error box at the end.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // value(1, default) gives "password" when the program is run with no argument at all.
    const QString which = app.arguments().value(1, QStringLiteral("password"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("session dialogs"));
    window.resize(900, 640);
    // The selector names the object root, so only the window itself takes this background and the
    // dialogs put inside it keep their own.
    window.setStyleSheet(QStringLiteral("QWidget#root { background: #3A4A5A; }"));
    window.setObjectName(QStringLiteral("root"));
    window.show();

    auto core = std::make_shared<QuietCore>();
    // The dialogs and the context built below share this one core and the same id string, so a
    // dialog opened either way talks to the same quiet core.
    OverlaySessionDialogs dialogs(QStringLiteral("123456789"), core);
    // Attaching the key state to the window and handing it to the manager gives the session's
    // dialogs this window as their page, as the tests do with a page widget.
    auto state = std::make_shared<OverlayKeyState>();
    state->attach(&window);
    dialogs.manager().setOverlayState(state);
    const QUuid session = QUuid::createUuid();
    const SessionDialogContext ctx {session, QStringLiteral("123456789"), core};
    // Deferred with a zero timer so the dialog opens only after app.exec() has started the loop
    // and the window is up. The lambda captures by reference, and every local it uses lives in
    // main until exec returns.
    QTimer::singleShot(0, [&] {
        if (which == QLatin1String("password"))
            dialogs.enterPasswordDialog(session);
        else if (which == QLatin1String("login"))
            dialogs.enterUserLoginDialog(session);
        else if (which == QLatin1String("both"))
            dialogs.enterUserLoginAndPasswordDialog(session);
        else if (which == QLatin1String("wrong"))
            dialogs.wrongPasswordDialog(session, {QStringLiteral("re-input-password"), QStringLiteral("Password Error"), QStringLiteral("Wrong Password"), {}});
        else if (which == QLatin1String("accept"))
            dialogs.showWaitAcceptDialog({QStringLiteral("wait-remote-accept-nook"), QStringLiteral("Prompt"), QStringLiteral("Please wait for the remote side to accept your session request..."), {}});
        else if (which == QLatin1String("block"))
            dialogs.showOnBlockDialog(session, {QStringLiteral("on-uac"), QStringLiteral("Prompt"), QStringLiteral("Please wait for confirmation of UAC..."), {}});
        else if (which == QLatin1String("request")) {
            // The request case first shows the blocked box, then opens the elevation request over
            // it through the same manager. It then clicks the radio button named logon if the view
            // has one, so that choice is the one on screen.
            dialogs.showOnBlockDialog(session, {QStringLiteral("on-uac"), QStringLiteral("Prompt"), QStringLiteral("Blocked"), {}});
            sessionDialogViews::showRequestElevationDialog(ctx, dialogs.manager());
            if (auto* logon = window.findChild<QRadioButton*>(QStringLiteral("logon")))
                logon->click();
        } else if (which == QLatin1String("uac"))
            dialogs.showWaitUacDialog(session, QStringLiteral("wait-uac"));
        else if (which == QLatin1String("elevation-error"))
            dialogs.showElevationError(session, {QStringLiteral("elevation-error"), QStringLiteral("Elevation Error"), QStringLiteral("Failed to elevate"), {}});
        else if (which == QLatin1String("relay"))
            dialogs.showRelayHintDialog(session, {QStringLiteral("relay-hint"), QStringLiteral("Connection Error"), QStringLiteral("Failed to connect via rendezvous server"), {}}, true, true, [](bool) {});
        else if (which == QLatin1String("waiting"))
            dialogs.showWaitingForImage(session, {QStringLiteral("success"), QStringLiteral("Successful"), QStringLiteral("Connected, waiting for image..."), {}});
        else if (which == QLatin1String("restart"))
            dialogs.showRestartRemoteDevice(session, QStringLiteral("alice"), QStringLiteral("office-pc"), QStringLiteral("123456789"));
        else if (which == QLatin1String("record"))
            sessionDialogViews::showRecordFinishedDialog(QStringLiteral("/home/alice/Videos/Vantiro"), dialogs.manager());
        else if (which == QLatin1String("close"))
            dialogs.clientClose(session);
        else
            dialogs.msgBox(session, {QStringLiteral("error"), QStringLiteral("Connection Error"), QStringLiteral("Connection reset by peer"), {}}, std::nullopt, [](bool) {});
    });
    // The window stays open until the user closes it; no dialog result ends the program.
    return app.exec();
}
