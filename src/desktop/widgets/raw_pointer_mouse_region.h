#pragma once

// Hands the pointer events of the remote view to the session's InputModel.
//
// Use: `new RawPointerMouseRegion(view, inputModel, options)`; the region is
// a child of `view`, turns on its mouse tracking (hover moves) and
// installs itself as its event filter. Positions are the view's positions
// in its window (mapTo(window())), so the canvas's real edges are taken off
// by the model. Press runs `onPointerDown` first; press, release, move with
// buttons and hover go to onPointDown/Up/Move/HoverImage, except that a
// press or release while another button stays held is a move with the new
// button bits (the model turns it into that button's down or up); a wheel without
// phases is a scroll signal; a phased wheel (touchpad pan) and Qt's native
// zoom gesture are the pan-zoom start, updates and end, with the zoom
// scale multiplied up from 1 within one gesture. Enter and leave run
// `onEnter` / `onExit` with the position. `cursor`, when set, is the
// view's cursor. `wheelToPeer`, when set, says where in the view (local
// position) a wheel turn is the peer's: elsewhere the region leaves it to
// the view (scroll-bar mode scrolls the picture over the bands beside
// it), except within a touchpad pan that began where the peer had it. The
// model must outlive the region.

#include <QCursor>
#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class InputModel;
class QWidget;

class RawPointerMouseRegion : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::optional<QCursor> cursor;
        std::function<void(QPointF)> onEnter;
        std::function<void(QPointF)> onExit;
        std::function<void()> onPointerDown;
        std::function<bool(QPointF)> wheelToPeer;
    };

    RawPointerMouseRegion(QWidget* view, InputModel* model, Options options = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF inWindow(QPointF local) const;

    QWidget* view_;
    InputModel* model_;
    Options options_;
    bool panning_ = false;
    bool zooming_ = false;
    double zoomScale_ = 1.0;
};
