#pragma once

#include "sim_peer_profile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Core;

// A simulated peer behind one remote-desktop session: once the session's
// stream opens it sends what a peer sends on connecting (connection,
// peer info, permissions, cursors), then frames of its display with moving
// content, one after the other: the next is made only once the UI handed
// the last one back, so a slow UI slows the peer instead of piling frames
// up. When the UI registered a texture the frames go there instead.
class SimPeer {
public:
    struct Config {
        int width = 1920;
        int height = 1080;
        // Frames per second at most; 0 sends each frame as soon as the last
        // one was handed back.
        int fps = 30;
        // The connection password the peer asks for; empty asks none.
        QString password;
        // The peer asks for an OS login (any user name with the OS password
        // osPassword) before it shows anything.
        bool osLogin = false;
        QString osPassword;
        // Reconnects that fail, each with a retrying "Connection Error",
        // before one succeeds.
        int failReconnects = 0;
        // What the core answers for the session's keyboard mode: "legacy"
        // or "map".
        QString keyboardMode = QStringLiteral("legacy");
        // Whether the peer's own user seems to move its cursor (a position
        // every cursorEveryMs); for a second after each move the UI holds
        // local pointer input back.
        bool cursorMoves = true;
        int cursorEveryMs = 500;
        // Platform, displays, connection kind, fingerprint and picture.
        SimPeerProfile profile;
    };

    SimPeer(Core& core, QString sessionKey, int64_t port, Config config);
    ~SimPeer();
    SimPeer(const SimPeer&) = delete;
    SimPeer& operator=(const SimPeer&) = delete;

    // A session taken over by another window streams to a new port.
    void setPort(int64_t port) { port_ = port; }
    // Ends the thread; safe with the core's lock held.
    void stop();
    // The UI handed the current frame back.
    void frameConsumed();
    // The next frame is sent at half the display's size.
    void sendMismatchedFrame() { mismatch_ = true; }
    qint64 framesSent() const { return framesSent_.load(); }
    // The UI's answer to the peer's login question; a wrong one asks again.
    void login(const QString& osUsername, const QString& osPassword, const QString& password);
    // The UI asked to connect again.
    void reconnect();
    // The UI asked for elevation, directly or with an administrator's
    // account (empty user name: directly). A wrong OS password is refused
    // ("elevation-error"); otherwise the peer waits ("wait-uac") and is
    // granted at once ("portable_service_running").
    void elevate(const QString& username, const QString& password);
    // Posts an event to the session's stream, now.
    void postEvent(const QByteArray& json);
    // Shows another of its displays (an index it does not have is ignored)
    // and tells the UI with "switch_display".
    void switchDisplay(int index);
    int currentDisplay() const { return display_.load(); }

    // The peer's input journal: every key, mouse and pointer message as
    // the peer decoded it, in the order it came. The last position a
    // message gave is drawn into the next frame.
    void receiveLegacyKey(const QString& name, bool down, bool press, bool alt, bool ctrl, bool shift, bool command);
    void receiveMapKey(const QString& name, int platformCode, int positionCode, int lockModes, bool down);
    void receiveMouse(const QString& msg);
    void receivePointer(const QString& msg);
    void receiveEnterOrLeave(bool enter);
    QJsonArray inputJournal() const;
    void clearInputJournal();
    std::optional<QPoint> lastPointer() const;
    QString keyboardMode() const;
    void setKeyboardMode(const QString& mode);

    // A control message for the simulated peers ({"sim": "input_journal"}
    // and {"sim": "keyboard_mode", "mode": ...}, each with an optional
    // "session"); the answer to send back, or none when the message is not
    // theirs.
    static std::optional<QByteArray> handleControl(Core& core, const QString& json);
    // Decoded forms of the mouse and pointer texts; "invalid" when a text
    // is no JSON object.
    static QJsonObject decodeMouse(const QString& msg);
    static QJsonObject decodePointer(const QString& msg);

    // The configuration of peers made from now on: from TESSARO_SIM_DISPLAY
    // ("1920x1080"), TESSARO_SIM_FPS, TESSARO_SIM_KEYBOARD_MODE,
    // TESSARO_SIM_CURSOR_MOVES (0 or 1) and TESSARO_SIM_CURSOR_EVERY_MS,
    // unless a test set it.
    static Config defaultConfig();
    static void setDefaultConfig(Config config);
    // Whether sessions get a simulated peer: TESSARO_SIM_PEER=1, unless a
    // test set it.
    static bool enabled();
    static void setEnabled(bool on);

    // The events of the start script, in order.
    static QByteArray peerInfoEvent(const Config& config);
    static QByteArray msgboxEvent(const QString& type, const QString& title, const QString& text, bool hasRetry = false);
    // A control message of tessaro-sim for the simulated peers:
    // {"sim": "peer_event", "event": {...}} posts the event to every
    // session with a simulated peer. False when it is none of theirs.
    static bool handleControl(Core& core, const QJsonObject& message);
    static QByteArray cursorDataEvent(int id, int size, uint32_t rgba);
    static QByteArray switchDisplayEvent(const Config& config, int index);

private:
    void run();
    bool waitForLogin();
    void sendStartScript();
    // Once a second while the session's "show-quality-monitor" toggle is on.
    void postQualityIfShown(qint64 frames);
    bool sleepFor(int ms);
    void render(QByteArray& frame, int width, int height, qint64 n);
    // Draws the pointer over a rendered frame; the next render of that
    // buffer paints over it again.
    void drawPointer(QByteArray& frame, int width, int height);
    void record(QJsonObject entry, std::optional<QPoint> position = std::nullopt);
    bool deliver(QByteArray& frame, int width, int height);
    // Takes the core's lock, unless this peer is told to stop while it
    // waits: whoever holds the lock may be waiting for this thread to end
    // (a session's close stops its peer under the lock). False then.
    bool lockCore(std::unique_lock<std::recursive_mutex>& lock);

    Core& core_;
    const QString key_;
    std::atomic<int64_t> port_;
    const Config config_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> mismatch_ {false};
    std::atomic<bool> consumed_ {true};
    std::atomic<qint64> framesSent_ {0};
    std::atomic<bool> loggedIn_ {false};
    std::atomic<int> failReconnects_ {0};
    mutable std::mutex inputMutex_;
    QJsonArray input_;
    std::optional<QPoint> lastPointer_;
    QString keyboardMode_;
    std::atomic<int> display_ {0};
    // The rows that render() copies frames together from (the peer's
    // thread only).
    struct Rows {
        int width = -1;
        int height = -1;
        uint8_t tint = 0;
        QByteArray bytes;
        std::vector<uint8_t> green;
    } rows_;
    // What each of the peer's frame buffers shows, by its bytes: the colour
    // field of one shift and the places drawn over it since (the square,
    // the pointer). A buffer that still shows the field of the frame to
    // render gets only those places painted back and the new ones drawn,
    // so a frame costs the peer a few rows instead of a full write of the
    // picture, and the frame path's measure is the UI's.
    struct Drawn {
        const char* bytes = nullptr;
        int width = 0;
        int height = 0;
        uint8_t tint = 0;
        int shift = -1;
        std::vector<QRect> over;
    };
    std::vector<Drawn> drawn_;
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};
