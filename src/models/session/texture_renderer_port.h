#pragma once

#include <QtGlobal>
#include <qcoro/qcorotask.h>

// The texture side of the view: textures the core draws a session's
// frames into, by renderer key.
class TextureRendererPort {
public:
    virtual ~TextureRendererPort() = default;
    // The id of a new texture for `key`, or -1 when none could be made.
    virtual int createTexture(int key) = 0;
    // What the core is given to draw into the texture of `key`.
    virtual quint64 nativePointer(int key) = 0;
    virtual QCoro::Task<> closeTexture(int key) = 0;
};
