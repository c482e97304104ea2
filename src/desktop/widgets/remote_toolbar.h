#pragma once

#include "observable.h"
#include "toolbar_session.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
class RecordingClock;
class RemoteCorePort;
class RemoteToolbarModel;
class ToolbarState;

// The toolbar in a remote page's top right corner: the collapse button
// and, while the window's toolbar is shown, the recording banner and the
// dark bar of record, monitors, transfer, chat, quality, view style and
// stop. One per page; the page only moves it between its layers.
class RemoteToolbar : public QWidget {
    Q_OBJECT
public:
    RemoteToolbar(ToolbarSession session, std::shared_ptr<ToolbarState> state, std::shared_ptr<RemoteToolbarModel> model,
                  std::shared_ptr<RecordingClock> clock, std::shared_ptr<RemoteCorePort> core, QWidget* parent = nullptr);
    ~RemoteToolbar() override;

    // Builds the bar again from the session (its recording, displays,
    // permissions changed).
    void rebuild();
    // The view style as read from the session; "" until read.
    const QString& viewStyle() const { return viewStyle_(); }
    QWidget* bar() const { return bar_; }

signals:
    void geometryWanted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* button(const QString& label, const QString& icon, int width, std::function<void()> tap, int hoverWidth = 0,
                    const QString& name = {});
    QWidget* recordBanner();
    QWidget* monitorButtons();
    QWidget* monitorDropdown();
    void stopRecordingFromButton();
    void stopRecordingFromBanner();
    void tapViewStyle();
    void updateMask();

    ToolbarSession session_;
    std::shared_ptr<ToolbarState> state_;
    std::shared_ptr<RemoteToolbarModel> model_;
    std::shared_ptr<RecordingClock> clock_;
    std::shared_ptr<RemoteCorePort> core_;
    rx::Observable<QString> viewStyle_;
    QWidget* collapse_ = nullptr;
    QWidget* row2_ = nullptr;
    QHBoxLayout* row2Layout_ = nullptr;
    QPointer<QWidget> bar_;
    QPointer<QWidget> chatButton_;
    rx::Subscription<bool> showSub_;
    rx::Subscription<QString> clockSub_;
    rx::Subscription<QString> styleSub_;
    QPointer<QLabel> clockLabel_;
};
