#pragma once

#include <QString>

#include <memory>

// What the API-server user and the address book show in the window: the
// toasts of a transfer, the progress dialog of a sign-out, and the texts
// of the core's translation. Bound at the root; tests record it.
class AbUiPort {
public:
    virtual ~AbUiPort() = default;
    virtual QString translate(const QString& key) = 0;
    virtual void toast(const QString& text) = 0;
    // A toast on a red background, for a failed transfer.
    virtual void errorToast(const QString& text) = 0;
    // The progress dialog with its Cancel button; returns its tag.
    virtual QString showLoading(const QString& text) = 0;
    virtual void dismissByTag(const QString& tag) = 0;
};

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
