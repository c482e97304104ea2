#pragma once

#include "ab_model.h"
#include "chat_model.h"
#include "cm_file_model.h"
#include "group_model.h"
#include "peer_tab_model.h"
#include "server_model.h"
#include "user_model.h"

#include <QUuid>

#include <memory>

// The aggregate of one session's models, and each instance's global one,
// which starts no session but still carries a random session id. It holds
// the models the window shell needs so far; the session models (frames,
// cursor, canvas, input, files) join it with the remote-session work.
class FFI {
public:
    explicit FFI(bool mainInstance, QUuid sessionId = QUuid::createUuid());

    QUuid sessionId;
    std::unique_ptr<AbModel> abModel;
    UserModel userModel;
    std::unique_ptr<ServerModel> serverModel;
    std::unique_ptr<ChatModel> chatModel;
    std::unique_ptr<CmFileModel> cmFileModel;
    std::unique_ptr<PeerTabModel> peerTabModel;
    GroupModel groupModel;
};

// The instance's global FFI, set by initGlobalFFI and registered without a
// tag in the instance's registry.
inline std::shared_ptr<FFI> gFFI;
