#pragma once

#include "observable.h"
#include "session_core_port.h"
#include "texture_renderer_port.h"

#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The texture a remote page shows when the core draws the session's frames
// itself instead of handing them over one by one.
class RenderTexture {
public:
    RenderTexture(std::shared_ptr<SessionCorePort> core, std::shared_ptr<TextureRendererPort> renderer);

    // The texture the view shows; -1 while there is none.
    rx::RxInt textureId {-1};
    int textureKey() const { return textureKey_; }
    bool useTexture() const { return useTexture_; }
    const std::optional<QUuid>& sessionId() const { return sessionId_; }

    void create(QUuid sessionId);
    // `unregister` false leaves the core's registration to the window the
    // session moves to.
    QCoro::Task<> destroy(bool unregister);

private:
    std::shared_ptr<SessionCorePort> core_;
    std::shared_ptr<TextureRendererPort> renderer_;
    int textureKey_ = -1;
    std::optional<QUuid> sessionId_;
    bool useTexture_ = false;
};
