#pragma once

#include "ab_model.h"
#include "canvas_model.h"
#include "chat_model.h"
#include "cm_file_model.h"
#include "conn_type.h"
#include "cursor_model.h"
#include "elevation_model.h"
#include "ffi_model.h"
#include "file_model.h"
#include "group_model.h"
#include "image_model.h"
#include "input_model.h"
#include "peer_tab_model.h"
#include "quality_monitor_model.h"
#include "recording_model.h"
#include "server_model.h"
#include "session_dialogs.h"
#include "session_ports.h"
#include "user_model.h"

#include "shared_registry.h"

#include "brisko_stream.h"
#include "event_to_ui.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The aggregate of one session: every model a window needs to show and
// drive one connection to a peer. Each window instance also holds a global
// one that starts no session and serves the window's own models. Models
// keep a weak reference back and do nothing once their FFI is gone, so an
// FFI is always made by create().
class FFI : public std::enable_shared_from_this<FFI> {
    struct Passkey {
    };

public:
    // The named arguments of start.
    struct StartArgs {
        std::optional<bool> forceRelay;
        bool isFileTransfer = false;
        bool isPortForward = false;
        bool isRdp = false;
        std::optional<QString> password;
        std::optional<QString> switchUuid;
        // Given only when the session is open in that window and its tab
        // moves here.
        std::optional<int> tabWindowId;
    };

    // The session's models over `ports`.
    static std::shared_ptr<FFI> create(SessionPorts ports, bool mainInstance = false, QUuid sessionId = QUuid::createUuid());
    FFI(Passkey, SessionPorts ports, QUuid sessionId);
    // Stops listening to the session's stream: a session that goes without
    // close (its tab moved on, the core keeping the session) would otherwise
    // leave its port open, taking the core's events for nobody, for as long
    // as the process runs.
    ~FFI();
    FFI(const FFI&) = delete;
    FFI& operator=(const FFI&) = delete;

    // The peer ID: "" until start and again after close.
    QString id;
    ConnType connType = ConnType::defaultConn;
    // Set by close and by the stream item "close": later items are ignored.
    bool isClosed() const { return closed_; }
    QUuid sessionId;
    // What the session's models reach the core through; a page's own
    // session views (its texture) use them too.
    const SessionPorts& ports() const { return ports_; }

    // The session's dialogs, handed in its ports by the page that shows the
    // session; the global session's are set by the window view that shows
    // them, and null until then.
    SessionDialogs* dialogManager() const { return dialogManager_.get(); }
    const std::shared_ptr<SessionDialogs>& sharedDialogManager() const { return dialogManager_; }
    void setDialogManager(std::shared_ptr<SessionDialogs> dialogs) { dialogManager_ = std::move(dialogs); }

    // In creation order; the user and peer-tab models come before the
    // address book, which reads them.
    std::unique_ptr<ImageModel> imageModel;
    std::unique_ptr<FfiModel> ffiModel;
    std::unique_ptr<CursorModel> cursorModel;
    std::unique_ptr<CanvasModel> canvasModel;
    std::unique_ptr<ServerModel> serverModel;
    std::unique_ptr<ChatModel> chatModel;
    std::unique_ptr<FileModel> fileModel;
    UserModel userModel;
    std::unique_ptr<PeerTabModel> peerTabModel;
    std::unique_ptr<AbModel> abModel;
    std::unique_ptr<GroupModel> groupModel;
    std::unique_ptr<QualityMonitorModel> qualityMonitorModel;
    std::unique_ptr<RecordingModel> recordingModel;
    std::unique_ptr<InputModel> inputModel;
    std::unique_ptr<ElevationModel> elevationModel;
    std::unique_ptr<CmFileModel> cmFileModel;

    // Registers the session with the core (unless its tab moved here from
    // another window), opens its event stream and routes every item.
    void start(const QString& peerId, StartArgs args);
    void start(const QString& peerId) { start(peerId, StartArgs()); }
    QCoro::Task<> close(bool closeSession = true);
    void login(const QString& osUsername, const QString& osPassword, QUuid sessionId, const QString& password, bool remember);
    QCoro::Task<bool> invokeMethod();
    // First-frame bookkeeping, before every new frame is shown.
    QCoro::Task<> onEvent2UIRgba();
    // Whether frames come through a texture; read once at start.
    bool useTextureRender() const { return useTextureRender_; }

private:
    static QCoro::Task<> handleItem(std::weak_ptr<FFI> weak, EventToUI item, FfiModel::Dispatcher dispatcher);
    static QCoro::Task<> handleFrame(std::weak_ptr<FFI> weak);
    // A frame of a session already showing, handled within this call; false
    // when its path has to wait (the first frame of a connection, the first
    // image's placement, the texture path), for handleFrame.
    bool showFrameAtOnce();
    static QCoro::Task<> fetchCachedData(std::weak_ptr<FFI> weak, int tabWindowId, QString peerId);

    // The one place closed_ changes; it moves the session's phase too.
    void setClosed(bool value);

    SessionPorts ports_;
    std::shared_ptr<SessionDialogs> dialogManager_;
    bool closed_ = false;
    BriskoStream<EventToUI> stream_;
    bool useTextureRender_ = false;
};

// The instance's global FFI: registered without a tag in the instance's
// registry by initGlobalFFI; null before then and in tests that make none.
inline std::shared_ptr<FFI> globalFfi()
{
    return rx::SharedRegistry::instance().find<FFI>();
}
