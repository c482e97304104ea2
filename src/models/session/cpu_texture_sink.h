#pragma once

#include "texture_sink.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <mutex>

// A texture in memory: the core writes each frame from its own thread into
// the back one of two images under a lock, and the view reads the front
// one under the same lock. frameWritten() reaches the view's thread queued.
class CpuTextureSink : public QObject {
    Q_OBJECT
public:
    CpuTextureSink();

    // What the core is given as the texture's pointer.
    quint64 pointer() { return quint64(reinterpret_cast<uintptr_t>(&sink_)); }
    // Runs `read` with the newest frame (null before the first one).
    void withFrame(const std::function<void(const QImage&)>& read) const;
    quint64 framesWritten() const;

signals:
    void frameWritten();

private:
    static void writeFrame(void* self, const uint8_t* bgra, int32_t width, int32_t height, int32_t stride);
    void write(const uint8_t* bgra, int width, int height, int stride);

    TextureSink sink_;
    mutable std::mutex mutex_;
    QImage images_[2];
    int front_ = 0;
    quint64 frames_ = 0;
};
