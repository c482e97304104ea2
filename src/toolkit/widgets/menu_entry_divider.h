#pragma once

#include "menu_entry_base.h"

// A line between groups of entries, as high as the config's divider height.
class MenuEntryDivider : public MenuEntryBase {
public:
    using MenuEntryBase::MenuEntryBase;
    std::vector<QWidget*> build(QWidget* context, const MenuConfig& config) override;
};
