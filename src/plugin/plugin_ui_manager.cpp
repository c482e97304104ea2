/*
 * Keeps entries unique by title: a repeat registration swaps only the tap and keeps the entry's
 * position. Every registration, new or repeat, raises changes by one. tapOf gives an empty
 * function for an unknown title.
 */
#include "plugin_ui_manager.h"

void PluginUiManager::registerEntry(const QString& title, std::function<void()> onTap)
{
    for (Entry& e : entries_) {
        if (e.title == title) {
            e.onTap = std::move(onTap);
            changes.setAndNotify(changes() + 1);
            return;
        }
    }
    entries_.append({title, std::move(onTap)});
    changes.setAndNotify(changes() + 1);
}

std::function<void()> PluginUiManager::tapOf(const QString& title) const
{
    for (const Entry& e : entries_)
        if (e.title == title)
            return e.onTap;
    return {};
}
