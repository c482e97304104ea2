#pragma once

#include "observable.h"
#include "remote_page_states.h"
#include "remote_tab_args.h"
#include "session_phase.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BlockableOverlay;
class BlockableOverlayState;
class ConnectingLoading;
class CpuTextureRenderer;
class DesktopTabController;
class FFI;
class ImagePaint;
class KbLayoutChoice;
class KeepAwake;
class OverlayDialogManager;
class OverlaySessionDialogs;
class QualityMonitor;
class RawKeyFocusScope;
class QtCustomCursors;
class RawTouchGestureDetectorRegion;
class RecordingClock;
class RemoteCorePort;
class RemoteToolbar;
class RemoteToolbarModel;
class RenderTexture;
class ToolbarState;

// The content of one tab of a remote-desktop window: the session with its
// peer, its picture with the peer's cursor, the blocking layers while it
// connects, the toolbar and the window's focus and wake lock. Removing the
// page closes the session, or only this window's view of it after a
// hand-over.
class RemotePage : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<ToolbarState> toolbarState;
        std::shared_ptr<DesktopTabController> tabController;
        std::shared_ptr<RemoteCorePort> core;
        std::shared_ptr<KbLayoutChoice> kbLayout;
    };

    RemotePage(RemoteTabArgs args, Deps deps, QWidget* parent = nullptr);
    ~RemotePage() override;

    const QString& id() const { return args_.id; }
    std::shared_ptr<FFI> ffi() const { return ffi_; }
    RemoteToolbar* toolbar() const { return toolbar_; }
    ImagePaint* imageView() const { return image_; }
    bool windowBlurred() const { return windowBlurred_; }
    // Which blocking layers are up: under the toolbar (connected, waiting
    // for the first frame) and over it (peer information not in yet).
    bool blockedUnderToolbar() const;
    bool blockedOverToolbar() const;
    // The overlay that carries the session's dialogs and chat window.
    const std::shared_ptr<BlockableOverlayState>& blockableOverlayState() const { return blockable_; }
    QualityMonitor* qualityMonitor() const { return quality_; }
    QWidget* cursorLayer() const { return cursorLayer_; }
    OverlaySessionDialogs& dialogs() const { return *dialogs_; }

    // The window's focus events, as the kit reports them.
    void onWindowFocus();
    void onWindowBlur();
    void onWindowRestore();
    void onWindowMaximize();
    void onWindowMinimize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WindowEvents;
    class ToolbarSessionBinding;
    // The page's start, in order: the peer's shared states, the window's
    // maximising, the session, the picture and its input regions, the
    // layers over it, the toolbar, and the session's start.
    void initState();
    void takeSharedStates();
    void maximizeSoon();
    void createSession();
    void buildPicture();
    void buildLayers();
    void buildToolbar();
    void startSession();
    void updateLayers();
    // The peer information came in or the first frame is awaited again.
    void onConnectionPhase();
    void placeLayers();
    void onFocusChange(bool hasFocus);
    // Whether this page's tab is the selected one of its window. It turns
    // at the click on another tab, while the page stays shown until the
    // page view follows: from then on the page takes no input.
    bool tabSelected() const;
    void onTabSelection();
    void setWakeLock(bool on);
    void enterView();
    // At: the pointer's position in the window as it left.
    void leaveView(QPointF at);
    // Where a finished recording is told: the window's own dialogs.
    OverlayDialogManager& recordDialogs() const;

    RemoteTabArgs args_;
    Deps deps_;
    std::shared_ptr<FFI> ffi_;
    // The peer's cursors as this page's pointer; the page's own, as the
    // session clears them when it ends.
    std::shared_ptr<QtCustomCursors> cursors_;
    std::shared_ptr<CpuTextureRenderer> renderer_;
    std::shared_ptr<RenderTexture> texture_;
    std::shared_ptr<OverlaySessionDialogs> dialogs_;
    std::shared_ptr<RemoteToolbarModel> toolbarModel_;
    std::shared_ptr<RecordingClock> recordingClock_;
    RemotePageStates::Token owner_;
    std::shared_ptr<rx::RxBool> showRemoteCursor_;
    std::shared_ptr<rx::RxBool> remoteCursorMoved_;
    std::shared_ptr<rx::RxBool> zoomCursor_;
    std::shared_ptr<rx::RxBool> keyboardEnabled_;
    std::unique_ptr<WindowEvents> windowEvents_;
    std::unique_ptr<ConnectingLoading> connecting_;
    bool windowBlurred_ = false;
    // The instance's keep-awake count, from the session's bundle (null:
    // nothing to hold).
    std::shared_ptr<KeepAwake> keepAwake_;
    bool wakeLockHeld_ = false;
    QWidget* view_ = nullptr;
    ImagePaint* image_ = nullptr;
    RawKeyFocusScope* keys_ = nullptr;
    int tabListener_ = 0;
    // Wraps image_.
    RawTouchGestureDetectorRegion* touchRegion_ = nullptr;
    QWidget* cursorLayer_ = nullptr;
    QualityMonitor* quality_ = nullptr;
    std::shared_ptr<BlockableOverlayState> blockable_;
    // The blocking overlays while the session connects: under the toolbar
    // (also holding the chat window's middle layer), and over it.
    BlockableOverlay* blockUnder_ = nullptr;
    BlockableOverlay* blockOver_ = nullptr;
    RemoteToolbar* toolbar_ = nullptr;
    rx::Subscription<SessionPhase> phaseSub_;
    rx::Subscription<bool> cursorSub_;
    rx::Subscription<bool> movedSub_;
    rx::Subscription<int> displaySub_;
    rx::Subscription<bool> privacySub_;
    rx::Subscription<bool> middleSub_;
};
