/*
 * Keeps a pane's selection as an ordered list without duplicates, changing the observable only
 * when the list really changes. Clearing an empty selection or removing an absent entry causes no
 * update.
 */
#include "selected_items.h"

#include <algorithm>

void SelectedItems::add(const EntryPtr& entry)
{
    if (!entry || entry->isDrive() || contains(entry))
        return;
    items.update([&](auto& list) { list.push_back(entry); });
}

void SelectedItems::remove(const EntryPtr& entry)
{
    if (!contains(entry))
        return;
    // contains was checked above, so find never returns the end here.
    items.update([&](auto& list) { list.erase(std::find(list.begin(), list.end(), entry)); });
}

void SelectedItems::clear()
{
    if (items.value().empty())
        return;
    items.update([](auto& list) { list.clear(); });
}

bool SelectedItems::contains(const EntryPtr& entry) const
{
    const auto& list = items.value();
    return std::find(list.begin(), list.end(), entry) != list.end();
}

bool SelectedItems::valid() const
{
    const auto& list = items.value();
    return std::any_of(list.begin(), list.end(), [](const EntryPtr& e) { return !e->isDrive(); });
}
