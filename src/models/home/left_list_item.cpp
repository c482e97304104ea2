/*
 * Every real change bumps the changed counter; choosing a row also clears the hover.
 */
#include "left_list_item.h"

void LeftListItem::setHover(int index)
{
    if (hover_ == index)
        return;
    hover_ = index;
    changed.set(changed() + 1);
}

void LeftListItem::changeIndex(int index)
{
    selected_ = index;
    hover_ = -1;
    changed.set(changed() + 1);
}
