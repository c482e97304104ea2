#pragma once

#include "canvas_view_port.h"
#include "observable.h"
#include "scroll_style.h"
#include "session_core_port.h"
#include "view_style.h"

#include <QObject>
#include <QSizeF>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>

class FFI;

// Where and how large a session's picture is drawn in its view: the view
// style, the scale, the offset of the picture and the scroll style.
class CanvasModel : public QObject {
    Q_OBJECT
public:
    CanvasModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core);

    double x() const { return x_; }
    double y() const { return y_; }
    double scale() const { return scale_; }
    double devicePixelRatio() const { return devicePixelRatio_; }
    QSizeF size() const { return size_; }
    QString id() const { return id_; }
    void setId(const QString& id) { id_ = id; }
    double scrollX() const { return scrollX_; }
    double scrollY() const { return scrollY_; }
    ScrollStyle scrollStyle() const { return scrollStyle_; }
    const ViewStyle& currentViewStyle() const { return currentViewStyle_; }
    rx::RxBool imageExceedsView {false};

    // The active display of the session; 1080 x 720 without the session.
    int getDisplayWidth() const;
    int getDisplayHeight() const;
    bool cursorEmbedded() const;

    // The room the picture has: the window's view minus its edges.
    double leftToEdge() const;
    double rightToEdge() const;
    double topToEdge() const;
    double bottomToEdge() const;

    // The view that shows the picture; without one there is no room.
    void setViewPort(std::shared_ptr<CanvasViewPort> port) { view_ = std::move(port); }

    QCoro::Task<> updateViewStyle();
    QCoro::Task<> updateScrollStyle();
    void resetOffset();
    void clear();
    void moveDesktopMouse(double x, double y);
    void setScrollPercent(double x, double y);
    void resetScroll();

signals:
    void changed();

private:
    QSizeF viewSize() const;
    void centre();

    double x_ = 0;
    double y_ = 0;
    double scale_ = 1;
    double devicePixelRatio_ = 1;
    QSizeF size_ {0, 0};
    QString id_;
    QUuid sessionId_;
    double scrollX_ = 0;
    double scrollY_ = 0;
    ScrollStyle scrollStyle_ = ScrollStyle::scrollauto;
    ViewStyle currentViewStyle_ = ViewStyle::defaultViewStyle();
    std::weak_ptr<FFI> parent_;
    std::shared_ptr<SessionCorePort> core_;
    std::shared_ptr<CanvasViewPort> view_;
};

// Stores the canvas record of a session ("canvas"): the cursor relative to
// its display's origin, the canvas offset and scale and the display number.
// Written when a session that showed a frame closes; never read back.
QCoro::Task<> setCanvasConfig(SessionCorePort& core, QUuid sessionId, double xCursor, double yCursor, double xCanvas, double yCanvas, double scale,
                              int currentDisplay);
