/*
 * Sets the group's name and ID to empty texts and clears both lists in place.
 */
#include "group_model.h"

void GroupModel::reset()
{
    groupName.set({});
    groupId.set({});
    users.update([](auto& list) { list.clear(); });
    peers.update([](auto& list) { list.clear(); });
}
