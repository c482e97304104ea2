#pragma once

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class ModelTimers;
class ToolbarState;

// The logic of one remote page's toolbar: hiding itself five seconds after
// the pointer entered the picture unless pinned, and the rules of its
// buttons. The page keeps one for its life; only its widget's place moves.
class RemoteToolbarModel {
public:
    static constexpr int autoHideMs = 5000;

    RemoteToolbarModel(std::shared_ptr<ToolbarState> state, std::shared_ptr<ModelTimers> timers);
    ~RemoteToolbarModel();
    RemoteToolbarModel(const RemoteToolbarModel&) = delete;
    RemoteToolbarModel& operator=(const RemoteToolbarModel&) = delete;

    // The page's report of the pointer entering (true) or leaving the picture.
    void onHover(bool overImage);
    // Restarts the five seconds.
    void triggerAutoHide();
    bool pointerOverImage() const { return pointerOverImage_; }

    enum class RecordButton { absent,
                              hidden, // kept in place, not shown
                              shown };
    // Absent while not recording and the "recording" permission is refused
    // (absent counts as allowed); hidden while the codec is "AV1".
    static RecordButton recordButton(bool recording, const QMap<QString, bool>& permissions,
                                     const std::optional<QString>& codecFormat);

    enum class MonitorMenu { none,
                             buttons,
                             dropdown };
    static MonitorMenu monitorMenu(bool privacyMode, int displayCount, const QString& showMonitorsToolbar);
    // "2/3" for the second of three displays.
    static QString displayCountText(int currentDisplay, int displayCount);

    // The style a tap on the view-style button switches to; none for a
    // stored style it does not know.
    static std::optional<QString> nextViewStyle(const QString& current);
    static bool isOriginal(const QString& style) { return style == QLatin1String("original"); }

    // Where recordings went: "video-save-directory" when set, else the
    // core's default folder.
    static QString recordFolder(const QString& option, const QString& defaultFolder);

private:
    void hideProc();

    std::shared_ptr<ToolbarState> state_;
    std::shared_ptr<ModelTimers> timers_;
    int timer_ = 0;
    bool pointerOverImage_ = false;
};
