#pragma once

#include "entry.h"
#include "observable.h"

#include <vector>

// The selection of one pane, by entry identity. Drives are never selected.
class SelectedItems {
public:
    explicit SelectedItems(bool isLocal) :
        isLocal(isLocal) { }

    const bool isLocal;
    rx::Observable<std::vector<EntryPtr>> items;

    void add(const EntryPtr& entry);
    void remove(const EntryPtr& entry);
    void clear();
    bool contains(const EntryPtr& entry) const;
    // At least one entry that is not a drive.
    bool valid() const;
};
