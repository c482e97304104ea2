/*
 * Builds one session's models and wires them together. The server and chat models share a single
 * core port. The chat, server and file models receive pointers to one another only after all three
 * exist. The translate and stored-tab lookups fall back to the key itself or to an empty text when
 * the platform call throws.
 */
#include "ffi.h"

#include "ffi_server_core_port.h"
#include "platform_ffi.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

QString translateText(const QString& key)
{
    try {
        return platformFFI().translate(key, localeName());
    } catch (const std::exception&) {
        return key; // no core to ask: the key is the text
    }
}

ServerModel::Services serverServices(std::shared_ptr<ServerCorePort> core)
{
    ServerModel::Services s;
    s.core = std::move(core);
    // The sleep waits on a Qt timer inside the coroutine instead of blocking the thread.
    s.sleep = [](int ms) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); };
    s.translate = translateText;
    return s;
}

ChatModel::Services chatServices(std::shared_ptr<ServerCorePort> core)
{
    ChatModel::Services s;
    s.core = std::move(core);
    s.translate = translateText;
    return s;
}

QString storedPeerTab()
{
    try {
        // The empty fallback is what PeerTabModel receives when no core answers.
        return platformFFI().ffiBind.getLocalUiOption(QStringLiteral("peer-tab-index"));
    } catch (const std::exception&) {
        return {}; // no core to ask: the first tab
    }
}

} // namespace

FFI::FFI(bool mainInstance, QUuid id) :
    sessionId(id),
    abModel(std::make_unique<AbModel>(mainInstance)),
    peerTabModel(std::make_unique<PeerTabModel>(storedPeerTab()))
{
    // One port object serves both sets of services.
    const auto core = std::make_shared<FfiServerCorePort>();
    serverModel = std::make_unique<ServerModel>(serverServices(core));
    chatModel = std::make_unique<ChatModel>(sessionId, chatServices(core));
    cmFileModel = std::make_unique<CmFileModel>();
    // The cross pointers are raw and borrow the models that this FFI's unique_ptrs own.
    serverModel->setChatModel(chatModel.get());
    chatModel->setServerModel(serverModel.get());
    cmFileModel->setServerModel(serverModel.get());
    cmFileModel->setChatModel(chatModel.get());
}
