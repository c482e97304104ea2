/*
 * Closes this session's connection through the dialog port, choosing the tab by peer.
 */
#include "session_dialog_context.h"

#include "dialog_port.h"

void SessionDialogContext::closeConnection() const
{
    dialogPort().closeConnection(peer());
}
