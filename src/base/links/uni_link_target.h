#pragma once

#include <QString>

#include <optional>

// Where link requests go: the multi-window manager in the program, a
// recording fake in tests.
class UniLinkTarget {
public:
    virtual ~UniLinkTarget() = default;
    virtual void windowOnTop() = 0;
    virtual void newRemoteDesktop(const QString& peerId, std::optional<bool> forceRelay,
                                  std::optional<QString> password, std::optional<QString> switchUuid)
        = 0;
    virtual void newFileTransfer(const QString& peerId, std::optional<bool> forceRelay,
                                 std::optional<QString> password)
        = 0;
    virtual void newPortForward(const QString& peerId, bool isRDP, std::optional<bool> forceRelay,
                                std::optional<QString> password)
        = 0;
    // A link that asked for a session and cannot have one: the user is told
    // why.
    virtual void refused(const QString& message) = 0;
};
