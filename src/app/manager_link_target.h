#pragma once

#include "uni_link_target.h"

// Link requests of the main instance go to its multi-window manager.
class ManagerLinkTarget : public UniLinkTarget {
public:
    void windowOnTop() override;
    void newRemoteDesktop(const QString& peerId, std::optional<bool> forceRelay, std::optional<QString> password,
                          std::optional<QString> switchUuid) override;
    void newFileTransfer(const QString& peerId, std::optional<bool> forceRelay,
                         std::optional<QString> password) override;
    void newPortForward(const QString& peerId, bool isRDP, std::optional<bool> forceRelay,
                        std::optional<QString> password) override;
    // The main window comes forward and shows the reason as a toast, as the
    // connect box does with an ID it cannot connect to.
    void refused(const QString& message) override;
};
