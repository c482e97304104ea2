/*
 * Merges descriptors by key, overwriting each match in place or appending; changed fires once per
 * call, even for an empty list.
 */
#include "plugin_model.h"

void PluginModel::add(const QList<std::shared_ptr<UiType>>& descriptors)
{
    for (const auto& d : descriptors) {
        bool found = false;
        for (auto& existing : uiList_) {
            if (existing->key == d->key) {
                existing = d;
                found = true;
            }
        }
        if (!found)
            uiList_.append(d);
    }
    emit changed();
}
