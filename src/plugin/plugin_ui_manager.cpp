#include "plugin_ui_manager.h"

void PluginUiManager::registerEntry(const QString& title, std::function<void()> onTap)
{
    for (Entry& e : entries_) {
        if (e.title == title) {
            e.onTap = std::move(onTap);
            return;
        }
    }
    entries_.append({title, std::move(onTap)});
}
