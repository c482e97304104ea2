#pragma once

#include "ab_ui_port.h"

#include <functional>
#include <memory>

// The window's AbUiPort for the address books of all its sessions. The
// port shows through the main window's dialogs, which exist only once the
// instance's global session (whose address book is made with it) is there,
// so each session is handed this slot at construction and the root fills it
// once the window is built; until then it is empty.
class AbUiSlot {
public:
    void fill(std::shared_ptr<AbUiPort> ui) { ui_ = std::move(ui); }
    const std::shared_ptr<AbUiPort>& bound() const { return ui_; }

private:
    std::shared_ptr<AbUiPort> ui_;
};

// A session's AbUiPort over the instance's slot: the window's port once
// the slot is filled. Before (or without a slot) texts come from
// `fallback` and toasts go to the debug output.
class SlotAbUi : public AbUiPort {
public:
    using Translate = std::function<QString(const QString&)>;
    SlotAbUi(std::shared_ptr<AbUiSlot> slot, Translate fallback) :
        slot_(std::move(slot)), fallback_(std::move(fallback)) { }
    QString translate(const QString& key) override;
    void toast(const QString& text) override;
    void errorToast(const QString& text) override;
    QString showLoading(const QString& text) override;
    void dismissByTag(const QString& tag) override;

private:
    std::shared_ptr<AbUiPort> bound() const { return slot_ ? slot_->bound() : nullptr; }

    std::shared_ptr<AbUiSlot> slot_;
    Translate fallback_;
};
