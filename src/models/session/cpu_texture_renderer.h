#pragma once

#include "cpu_texture_sink.h"
#include "texture_renderer_port.h"

#include <map>
#include <memory>

// Textures kept in memory, one sink per renderer key; what the view paints
// from when the core draws the frames.
class CpuTextureRenderer : public TextureRendererPort {
public:
    int createTexture(int key) override;
    quint64 nativePointer(int key) override;
    QCoro::Task<> closeTexture(int key) override;

    // The sink of a texture id, or null.
    CpuTextureSink* sink(int textureId) const;

private:
    std::map<int, std::unique_ptr<CpuTextureSink>> sinks_;
};
