/*
 * Wires a session's dialog manager and chat model to this overlay state. A page with no dialog
 * manager first gets an OverlaySessionDialogs. Clicks on the blocking layer then unblock it. The
 * chat model gets callbacks that create or delete one DraggableChatWindow on the attached overlay
 * widget.
 */
#include "blockable_overlay_state.h"

#include "chat_model.h"
#include "draggable_chat_window.h"
#include "ffi.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"

BlockableOverlayState::BlockableOverlayState(bool blocked) :
    MiddleLayerState(blocked)
{
}

// A chat window still shown is deleted through the event loop.
BlockableOverlayState::~BlockableOverlayState()
{
    if (chatWindow_)
        chatWindow_->deleteLater();
}

void BlockableOverlayState::applyFfi(const std::shared_ptr<FFI>& ffi)
{
    // A null FFI binds nothing, not even the unblocking click.
    if (!ffi)
        return;
    // A page that shows no dialogs of its own yet gets them here.
    if (!ffi->dialogManager())
        ffi->setDialogManager(std::make_shared<OverlaySessionDialogs>(QString(), ffi->ports().dialogs));
    // Only an OverlaySessionDialogs manager is bound; any other kind already set on the FFI is
    // left as it is.
    if (auto* overlayDialogs = dynamic_cast<OverlaySessionDialogs*>(ffi->dialogManager()))
        bindDialogs(overlayDialogs->manager());
    bindChat(ffi->chatModel.get());
}

void BlockableOverlayState::bindDialogs(OverlayDialogManager& dialogs)
{
    dialogs.setOverlayState(shared_from_this());
}

void BlockableOverlayState::bindChat(ChatModel* chat)
{
    const std::weak_ptr<BlockableOverlayState> weak = weak_from_this();
    // The click handler is set before the null check on the chat model, so unblocking works
    // without chat. It captures the state weakly because the state itself keeps the closure.
    onMiddleBlockedClick = [weak] {
        if (const auto self = weak.lock())
            self->setMiddleBlocked(false);
    };
    if (!chat)
        return;
    chat->setOverlayState(shared_from_this());
    QPointer<ChatModel> model(chat);
    // Returns false, and creates nothing, while no overlay is attached or the model has been
    // destroyed. A new window replaces any earlier one.
    chat->insertChatWindow = [weak, model](QPoint position, QSize size) {
        const auto self = weak.lock();
        QWidget* overlay = self ? self->attached() : nullptr;
        if (!overlay || !model)
            return false;
        if (self->chatWindow_)
            self->chatWindow_->deleteLater();
        auto* window = new DraggableChatWindow(QPointF(position), size.width(), size.height(), model, overlay);
        window->show();
        window->raise();
        self->chatWindow_ = window;
        return true;
    };
    chat->removeChatWindow = [weak] {
        const auto self = weak.lock();
        if (!self || !self->chatWindow_)
            return;
        // Hidden at once, because deleteLater removes the window only when control returns to the
        // event loop.
        self->chatWindow_->hide();
        self->chatWindow_->deleteLater();
        self->chatWindow_ = nullptr;
    };
}
