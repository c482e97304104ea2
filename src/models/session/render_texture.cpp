#include "render_texture.h"

#include "platform_ffi.h"

#include <QDebug>

RenderTexture::RenderTexture(std::shared_ptr<TextureRendererPort> renderer) :
    renderer_(std::move(renderer))
{
    try {
        useTexture_ = platformFFI().ffiBind.mainUseTextureRender();
    } catch (const std::exception& e) {
        qDebug() << "mainUseTextureRender:" << e.what();
    }
}

void RenderTexture::create(QUuid sessionId)
{
    if (!useTexture_ || !renderer_)
        return;
    textureKey_ = platformFFI().ffiBind.getNextTextureKey();
    sessionId_ = sessionId;
    const int id = renderer_->createTexture(textureKey_);
    if (id == -1)
        return;
    platformFFI().registerTexture(sessionId, renderer_->nativePointer(textureKey_));
    textureId.set(id);
}

QCoro::Task<> RenderTexture::destroy(bool unregister)
{
    if (!useTexture_ || textureKey_ == -1 || !sessionId_ || !renderer_)
        co_return;
    // The core stops drawing before the texture goes.
    if (unregister)
        platformFFI().registerTexture(*sessionId_, 0);
    const int key = textureKey_;
    co_await renderer_->closeTexture(key);
    textureKey_ = -1;
}
