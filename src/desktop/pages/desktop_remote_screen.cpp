/*
 * Root widget of a remote-desktop window: before building its ConnectionTabPage it asks the core
 * to grab the keyboard, setting the global grab flag when the core declines, and gives the
 * process-wide FFI a dialog manager when it has none.
 */
#include "desktop_remote_screen.h"

#include "connection_tab_page.h"
#include "ffi.h"
#include "overlay_session_dialogs.h"
#include "remote_core_port.h"
#include "shared_registry.h"
#include "state_global.h"

#include <QDebug>
#include <QVBoxLayout>

DesktopRemoteScreen::DesktopRemoteScreen(QVariantMap arguments, std::shared_ptr<RemoteCorePort> core, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopRemoteScreen"));
    if (core) {
        // A throwing grab never stops the window from opening; the error is only logged.
        try {
            if (!core->mainStartGrabKeyboard())
                stateGlobal().grabKeyboard = true;
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("mainStartGrabKeyboard: ") + QString::fromUtf8(e.what());
        }
    }
    // The window's own dialogs (a finished recording's notice) go through
    // the process-wide session, over the window.
    if (const auto global = globalFfi())
        if (!global->dialogManager())
            global->setDialogManager(std::make_shared<OverlaySessionDialogs>(QString(), global->ports().dialogs));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The core is moved only now, after the grab call above has used it.
    tabPage_ = new ConnectionTabPage(arguments_, std::move(core));
    l->addWidget(tabPage_);
}
