/*
 * The core reaches write() through sink_'s function pointer, with sink_.self as the object. Each
 * frame is copied into the back image, and then the two images swap.
 */
#include "cpu_texture_sink.h"

#include <cstring>

CpuTextureSink::CpuTextureSink()
{
    sink_.self = this;
    sink_.write = &CpuTextureSink::writeFrame;
}

void CpuTextureSink::writeFrame(void* self, const uint8_t* bgra, int32_t width, int32_t height, int32_t stride)
{
    static_cast<CpuTextureSink*>(self)->write(bgra, width, height, stride);
}

void CpuTextureSink::write(const uint8_t* bgra, int width, int height, int stride)
{
    // A stride below four bytes per pixel is refused: width 100 needs at least 400.
    if (!bgra || width < 1 || height < 1 || stride < width * 4)
        return;
    {
        std::lock_guard lock(mutex_);
        QImage& back = images_[1 - front_];
        if (back.width() != width || back.height() != height)
            back = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(back.scanLine(y), bgra + size_t(stride) * size_t(y), size_t(width) * 4);
        // Swapped only after the copy, so a reader under the lock never sees a half-written frame.
        front_ = 1 - front_;
        ++frames_;
    }
    // Emitted after the lock is released.
    emit frameWritten();
}

void CpuTextureSink::withFrame(const std::function<void(const QImage&)>& read) const
{
    std::lock_guard lock(mutex_);
    read(images_[front_]);
}

quint64 CpuTextureSink::framesWritten() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}
