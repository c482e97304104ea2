#pragma once

#include "session_core_port.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class FFI;

// The last frame of a session as an image the painter takes as it is.
// Frames are copied once from the core's buffer into the session's image
// (Format_RGB32 holds the core's BGRA bytes as they are on little-endian),
// and the core gets its buffer back right after. A spare image holds the
// frames that come before the first one is placed.
class ImageModel : public QObject {
    Q_OBJECT
public:
    using FirstImageCallback = std::function<void(const QString& peerId)>;

    ImageModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core);

    // The frame shown; null until the first frame and after close.
    const QImage& image() const { return front_; }
    bool hasImage() const { return hasImage_; }
    // Called with the peer ID at the first frame of a connection.
    std::vector<FirstImageCallback> firstImageCallbacks;

    // Whether `size` bytes are a whole frame of the active display.
    bool fitsDisplay(quint64 size) const;

    // Copies a frame of the active display out of the core's buffer and
    // hands the buffer back; false (buffer handed back too) when the bytes
    // are not one frame of that display. The copy is shown by update().
    bool copyFrame(std::span<const uint8_t> bytes);
    // Shows the frame copied last, unless the session closed or changed
    // peer since `peerId` was noted or a newer frame took its place. The
    // first frame of the model places the picture and the cursor first.
    QCoro::Task<> update(QString peerId, quint64 frameNumber);
    // Both steps, for a frame fetched from the core.
    QCoro::Task<> onRgba(std::span<const uint8_t> bytes);
    quint64 frameNumber() const { return frameNumber_; }
    // Shows the frame copied last at once, as update() does for it once the
    // first image is placed; nothing before that.
    void showCopied();

    // Drops the image without notifying (at close).
    void dropImage();

signals:
    void changed();

private:
    QCoro::Task<> placeFirstImage(std::shared_ptr<FFI> parent);
    void publish();

    std::weak_ptr<FFI> parent_;
    QUuid sessionId_;
    std::shared_ptr<SessionCorePort> core_;
    QImage front_;
    QImage back_;
    bool hasImage_ = false;
    bool placing_ = false;
    quint64 frameNumber_ = 0;
    // The newest copy is in back_, not yet shown.
    bool spareHoldsNewest_ = false;
};
