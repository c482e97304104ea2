/*
 * Binds the dialog port to the program: translation, the port-forward flag and closing a
 * connection forward to the instance's global functions.
 */
#include "program_dialog_port.h"

#include <QWidget>

#include "instance_context.h"
#include "toast.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

QString ProgramDialogPort::translate(const QString& text)
{
    return ::translate(text);
}

bool ProgramDialogPort::isPortForwardInstance()
{
    return instanceContext().isPortForward();
}

void ProgramDialogPort::closeConnection(const std::optional<QString>& id)
{
    ::closeConnection(id);
}

QWidget* ProgramDialogPort::rootOverlay()
{
    // Dialogs hang on the instance's root view once it exists.
    if (QWidget* root = instanceRootView())
        return root->window();
    // Until the root view exists, the base port decides where dialogs hang.
    return DialogPort::rootOverlay();
}
