#pragma once

#include "observable.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BlockableOverlayState;

// A remote page's overlay: the view below everything, a middle layer that
// catches pointer presses while the state says blocked (and lets them
// through otherwise), and above both whatever others insert later — the
// session's dialogs, the chat window.
class BlockableOverlay : public QWidget {
    Q_OBJECT
public:
    BlockableOverlay(QWidget* underlying, std::shared_ptr<BlockableOverlayState> state, QWidget* parent = nullptr);
    ~BlockableOverlay() override;

    QWidget* underlying() const { return underlying_; }
    QWidget* middleLayer() const { return middle_; }
    const std::shared_ptr<BlockableOverlayState>& state() const { return state_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyBlocked(bool blocked);

    QPointer<QWidget> underlying_;
    QWidget* middle_ = nullptr;
    std::shared_ptr<BlockableOverlayState> state_;
    rx::Subscription<bool> subscription_;
};
