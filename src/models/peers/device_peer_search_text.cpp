/*
 * Stores the text as typed and bumps the change counter, which notifies listeners.
 */
#include "device_peer_search_text.h"

void DevicePeerSearchText::updateText(const QString& text)
{
    text_ = text;
    changes.setAndNotify(changes.value() + 1);
}
