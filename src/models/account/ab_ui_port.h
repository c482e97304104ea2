#pragma once

#include <QString>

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
