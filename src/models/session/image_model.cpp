#include "image_model.h"

#include "detached_task.h"
#include "ffi.h"
#include "frame_copy.h"

#include <QDebug>

#include <cstring>

ImageModel::ImageModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core) :
    parent_(std::move(parent)), sessionId_(sessionId), core_(std::move(core))
{
}

bool ImageModel::fitsDisplay(quint64 size) const
{
    const auto p = parent_.lock();
    if (!p)
        return false;
    const Display& d = p->ffiModel->activeDisplay;
    if (d.width < 1 || d.height < 1)
        return false;
    return size == quint64(d.width) * quint64(d.height) * 4;
}

bool ImageModel::copyFrame(std::span<const uint8_t> bytes)
{
    const auto p = parent_.lock();
    if (!p)
        return false;
    const Display d = p->ffiModel->activeDisplay;
    if (!fitsDisplay(bytes.size())) {
        qDebug().nospace() << "frame of " << bytes.size() << " bytes dropped: the display is " << d.width << "x" << d.height;
        core_->nextRgba(sessionId_);
        return false;
    }
    // Once a picture is shown, each frame is copied straight over it: the
    // copy and the paint both run on this thread, so no paint sees half a
    // frame, and a session holds one image instead of two. Until then (and
    // after a close) frames go into the spare, which the first frame's
    // placement shows, or not, when it is done.
    const bool direct = hasImage_;
    QImage& target = direct ? front_ : back_;
    // An image whose size holds and that nothing else shares is reused, so
    // a steady stream of frames allocates nothing; one that someone still
    // holds a copy of is left to them rather than detached, which would
    // copy the old frame only to write over it.
    if (target.width() != d.width || target.height() != d.height || target.format() != QImage::Format_RGB32
        || !target.isDetached())
        target = QImage(d.width, d.height, QImage::Format_RGB32);
    const size_t row = size_t(d.width) * 4;
    uchar* dst = target.bits();
    if (size_t(target.bytesPerLine()) == row) {
        frame_copy::copy(dst, bytes.data(), bytes.size());
    } else {
        for (int y = 0; y < d.height; ++y)
            std::memcpy(target.scanLine(y), bytes.data() + row * size_t(y), row);
    }
    spareHoldsNewest_ = !direct;
    core_->nextRgba(sessionId_);
    ++frameNumber_;
    return true;
}

QCoro::Task<> ImageModel::onRgba(std::span<const uint8_t> bytes)
{
    const auto p = parent_.lock();
    if (!p)
        co_return;
    const QString peerId = p->id;
    if (copyFrame(bytes))
        co_await update(peerId, frameNumber_);
}

QCoro::Task<> ImageModel::update(QString peerId, quint64 frameNumber)
{
    auto p = parent_.lock();
    if (!p || p->id != peerId)
        co_return;
    // A newer frame was copied over this one and shows itself.
    if (frameNumber != frameNumber_)
        co_return;
    if (!hasImage_) {
        // Frames that come while the first is being placed wait for that
        // placement, which then shows the newest of them.
        if (placing_)
            co_return;
        placing_ = true;
        const std::weak_ptr<FFI> weak = parent_;
        bool placed = true;
        try {
            co_await placeFirstImage(p);
        } catch (const std::exception& e) {
            qDebug().noquote() << "update image:" << e.what();
            placed = false;
        }
        p = weak.lock();
        if (!p)
            co_return;
        placing_ = false;
        if (!placed || p->id != peerId)
            co_return;
    }
    publish();
}

QCoro::Task<> ImageModel::placeFirstImage(std::shared_ptr<FFI> p)
{
    co_await p->canvasModel->updateViewStyle();
    co_await p->canvasModel->updateScrollStyle();
    // No canvas record is read back: the cursor starts at the display's
    // origin, which also centres the picture.
    const Display& d = p->ffiModel->activeDisplay;
    p->cursorModel->updateDisplayOrigin(d.x, d.y);
    if (p->ffiModel->isPeerAndroid()) {
        co_await core_->sessionSetViewStyle(sessionId_, QStringLiteral("adaptive"));
        runDetached(p->canvasModel->updateViewStyle(), "updateViewStyle");
    }
}

void ImageModel::showCopied()
{
    if (hasImage_ && !placing_)
        publish();
}

void ImageModel::publish()
{
    if (spareHoldsNewest_) {
        std::swap(front_, back_);
        spareHoldsNewest_ = false;
        // Later frames go straight into the shown image; the spare is not
        // needed again until the next first frame.
        back_ = QImage();
    }
    hasImage_ = true;
    emit changed();
}

void ImageModel::dropImage()
{
    front_ = QImage();
    back_ = QImage();
    spareHoldsNewest_ = false;
    hasImage_ = false;
    placing_ = false;
}
