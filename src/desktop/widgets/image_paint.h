#pragma once

#include "observable.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <memory>
#include <optional>

class CpuTextureRenderer;
class FFI;
class ModelTimers;
class QPropertyAnimation;
class QtCustomCursors;

// The view of a session's picture: the last frame (or the texture the core
// draws into) placed and scaled by the canvas, scroll bars in scroll-bar
// mode, the local pointer shown as the peer's cursor over the picture and,
// when asked, the peer's cursor drawn on top. It only reads the models and
// repaints when they change.
class ImagePaint : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The peer's shared states; the view keeps its own when not given.
        std::shared_ptr<rx::RxBool> zoomCursor;
        std::shared_ptr<rx::RxBool> keyboardEnabled;
        std::shared_ptr<rx::RxBool> remoteCursorMoved;
        // Draw the peer's cursor over the picture.
        bool showRemoteCursor = false;
        // The texture path: the renderer and the texture id to show.
        CpuTextureRenderer* textures = nullptr;
        std::shared_ptr<rx::RxInt> textureId;
        QtCustomCursors* cursors = nullptr;
        // The clock of the wheel's throttle; none: Qt's.
        std::shared_ptr<ModelTimers> clock;
    };

    ImagePaint(std::shared_ptr<FFI> ffi, Options options, QWidget* parent = nullptr);
    ~ImagePaint() override;

    rx::RxBool cursorOverImage {false};
    bool scrollBarMode() const;
    // Whether a point of the view (local) lies on the picture: in
    // scroll-bar mode the picture may leave bands beside it, otherwise the
    // whole view is the picture's.
    bool onPicture(QPointF local) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onModelChanged();
    void layoutScrollBars();
    void updateScrollPercent();
    void updateCursor();
    QSizeF pictureSize() const;
    // Scroll-bar mode: where the picture's top-left corner lies in the view.
    QPointF scrollBarOrigin() const;

    std::weak_ptr<FFI> ffi_;
    Options options_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    QPropertyAnimation* wheelAnimation_ = nullptr;
    // When the last wheel turn scrolled, on options_.clock.
    std::optional<qint64> lastWheelMs_;
    // Parts of a pixel the wheel turned but did not scroll yet, of each
    // bar; whole pixels scroll with the turn that brought them.
    QPointF wheelPending_;
    bool lastRemoteCursorMoved_ = false;
    // The cursor over the picture follows these as they change.
    rx::Subscription<bool> keyboardSub_;
    rx::Subscription<bool> movedSub_;
    rx::Subscription<bool> zoomSub_;
    int textureListener_ = 0;
    bool layoutQueued_ = false;
};
