/*
 * Builds one divider widget as high as the config's divider height.
 */
#include "menu_entry_divider.h"

#include "popup_menu_divider.h"

std::vector<QWidget*> MenuEntryDivider::build(QWidget*, const MenuConfig& config)
{
    ensureEnabled();
    return {new PopupMenuDivider(config.dividerHeight)};
}
