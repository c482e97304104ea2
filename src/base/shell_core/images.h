#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

enum class PixelFormat { rgba8888,
                         bgra8888 };
// Copies raw, tightly packed pixels into an image of their own size; the
// caller may reuse its buffer once onPixelsCopied has run.
QImage decodeImageFromPixels(const QByteArray& pixels, int width, int height, PixelFormat format,
                             const std::function<void()>& onPixelsCopied = {});

// The picture of drive entries in the file lists, decoded once.
const QImage& iconHardDrive();
