#pragma once

#include "uni_links.h"

// Program links handed to the core over the instance's bridge.
class BridgeLinkCorePort : public LinkCorePort {
public:
    QCoro::Task<> sendUrlScheme(QString link) override;
};
