/*
 * Holds the texture a remote page shows when the core renders frames itself. create takes a key
 * from the core, has the renderer make a texture and registers its native pointer with the core.
 * destroy reverses this. Whether textures are used is asked only once, at construction.
 */
#include "render_texture.h"

#include <QDebug>

RenderTexture::RenderTexture(std::shared_ptr<SessionCorePort> core, std::shared_ptr<TextureRendererPort> renderer) :
    core_(std::move(core)), renderer_(std::move(renderer))
{
    // If the core throws, useTexture_ stays false and both create and destroy do nothing.
    try {
        useTexture_ = core_->mainUseTextureRender();
    } catch (const std::exception& e) {
        qDebug() << "mainUseTextureRender:" << e.what();
    }
}

void RenderTexture::create(QUuid sessionId)
{
    if (!useTexture_ || !renderer_)
        return;
    textureKey_ = core_->getNextTextureKey();
    sessionId_ = sessionId;
    const int id = renderer_->createTexture(textureKey_);
    // On failure the key and session are kept, but nothing is registered and textureId stays -1.
    if (id == -1)
        return;
    core_->registerTexture(sessionId, renderer_->nativePointer(textureKey_));
    textureId.set(id);
}

QCoro::Task<> RenderTexture::destroy(bool unregister)
{
    if (!useTexture_ || textureKey_ == -1 || !sessionId_ || !renderer_)
        co_return;
    // The core stops drawing before the texture goes.
    if (unregister)
        core_->registerTexture(*sessionId_, 0);
    const int key = textureKey_;
    co_await renderer_->closeTexture(key);
    // The key goes back to -1 only after the close finishes, so a later destroy then returns at
    // once.
    textureKey_ = -1;
}
