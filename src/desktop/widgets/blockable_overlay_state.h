#pragma once

#include "draggable_chat_window.h"
#include "middle_layer_state.h"
#include "overlay_key_state.h"

#include <QPointer>

#include <memory>

class ChatModel;
class FFI;
class OverlayDialogManager;

// The overlay of a remote page: where the session's dialogs and its chat
// window go, above a middle layer that blocks the remote view while the
// chat window is active. Made shared, as the dialog manager and the chat
// model hold it.
class BlockableOverlayState : public OverlayKeyState,
                              public MiddleLayerState,
                              public std::enable_shared_from_this<BlockableOverlayState> {
public:
    explicit BlockableOverlayState(bool middleBlocked = false);
    ~BlockableOverlayState() override;

    // The session's dialogs and chat window go into this overlay, and a
    // click on the blocking layer frees it.
    void applyFfi(const std::shared_ptr<FFI>& ffi);
    // The two halves of applyFfi.
    void bindDialogs(OverlayDialogManager& dialogs);
    void bindChat(ChatModel* chat);

    // The chat window while it is shown.
    DraggableChatWindow* chatWindow() const { return chatWindow_; }

private:
    QPointer<DraggableChatWindow> chatWindow_;
};
