#pragma once

// The address-book server's device groups; filled by the address-book work.
class GroupModel {
public:
    virtual ~GroupModel() = default;
};
