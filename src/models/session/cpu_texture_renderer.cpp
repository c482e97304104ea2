/*
 * Keeps one CPU sink per renderer key, created, looked up and destroyed by key; unknown keys give
 * 0 or null, and closing one does nothing.
 */
#include "cpu_texture_renderer.h"

// Texture ids are the renderer keys: one texture per key.
int CpuTextureRenderer::createTexture(int key)
{
    // Negative keys get -1; a key that is already there has its sink replaced and destroyed.
    if (key < 0)
        return -1;
    sinks_[key] = std::make_unique<CpuTextureSink>();
    return key;
}

quint64 CpuTextureRenderer::nativePointer(int key)
{
    const auto it = sinks_.find(key);
    return it == sinks_.end() ? 0 : it->second->pointer();
}

QCoro::Task<> CpuTextureRenderer::closeTexture(int key)
{
    sinks_.erase(key);
    co_return;
}

CpuTextureSink* CpuTextureRenderer::sink(int textureId) const
{
    const auto it = sinks_.find(textureId);
    return it == sinks_.end() ? nullptr : it->second.get();
}
