#pragma once

#include "observable.h"
#include "toolbar_session_port.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class RecordingClock;
class RemoteCorePort;
class RemoteToolbarModel;
class StateButton;
class ToolbarState;

// The toolbar in a remote page's top right corner: the collapse button
// and, while the window's toolbar is shown, the recording banner and the
// dark bar of record, monitors, transfer, chat, quality, view style and
// stop. One per page; the page only moves it between its layers. Every
// button is made with the toolbar and lives as long as it: a change of the
// session shows, hides or relabels them, so a press held across a change
// still clicks.
class RemoteToolbar : public QWidget {
    Q_OBJECT
public:
    RemoteToolbar(std::shared_ptr<ToolbarSessionPort> session, std::shared_ptr<ToolbarState> state, std::shared_ptr<RemoteToolbarModel> model,
                  std::shared_ptr<RecordingClock> clock, std::shared_ptr<RemoteCorePort> core, QWidget* parent = nullptr);
    ~RemoteToolbar() override;

    // Brings the buttons in line with the session (its recording,
    // displays, permissions, codec changed); what did not change is left
    // alone.
    void refresh();
    // Reads the session's view style again: a toolbar built before its
    // session is open in the core reads none.
    void readViewStyle();
    // The view style as read from the session; "" until read.
    const QString& viewStyle() const { return viewStyle_(); }
    QWidget* bar() const { return bar_; }
    // Draws every icon a toolbar may show, at `ratio`, into Qt's pixmap
    // cache, where a toolbar built later in the process finds them.
    static void drawIconsAhead(qreal ratio);

    // A button's two faces (normal and under the pointer), each an icon
    // above a label.
    struct Face {
        QLabel* icon = nullptr;
        QLabel* label = nullptr;
    };
    struct Button {
        StateButton* button = nullptr;
        Face faces[2];
    };

signals:
    void geometryWanted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the buttons show; a refresh that finds it unchanged does nothing.
    struct Look {
        bool show = true;
        bool recording = false;
        int record = 0;
        int monitorMenu = 0;
        int displays = 0;
        int current = 0;
        QString viewStyle;
        bool operator==(const Look& o) const = default;
    };
    Look currentLook() const;
    Button makeButton(const QString& label, const QString& icon, int width, std::function<void()> tap, int hoverWidth,
                      const QString& name);
    QWidget* makeRecordBanner();
    StateButton* makeMonitorButton(int index);
    QWidget* makeMonitorDropdown();
    void openMonitorList();
    void tapRecord();
    void tapMonitor(int index);
    void stopRecordingFromButton();
    void stopRecordingFromBanner();
    void tapViewStyle();
    void scheduleMask();
    void updateMask();

    std::shared_ptr<ToolbarSessionPort> session_;
    std::shared_ptr<ToolbarState> state_;
    std::shared_ptr<RemoteToolbarModel> model_;
    std::shared_ptr<RecordingClock> clock_;
    std::shared_ptr<RemoteCorePort> core_;
    rx::Observable<QString> viewStyle_;
    StateButton* collapse_ = nullptr;
    QLabel* collapseFaces_[2] = {nullptr, nullptr};
    QWidget* row2_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* recordHolder_ = nullptr;
    Button record_;
    QWidget* monitorRow_ = nullptr;
    QList<StateButton*> monitors_;
    QList<std::array<QLabel*, 2>> monitorNumbers_;
    QWidget* dropdown_ = nullptr;
    QLabel* dropdownCounts_[2] = {nullptr, nullptr};
    Button chat_;
    Button viewStyleButton_;
    std::optional<Look> shown_;
    bool maskPending_ = false;
    rx::Subscription<bool> showSub_;
    rx::Subscription<QString> clockSub_;
    rx::Subscription<QString> styleSub_;
};
