#include "ffi.h"

FFI::FFI(bool mainInstance, QUuid id)
    : sessionId(id)
    , abModel(std::make_unique<AbModel>(mainInstance))
    , serverModel(std::make_unique<ServerModel>())
    , peerTabModel(std::make_unique<PeerTabModel>())
{
}
