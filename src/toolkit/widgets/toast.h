#pragma once

#include <QString>
#include <QWidget>

// The root view of this instance: toasts and dialogs hang on it. The
// instance's window sets itself once it exists; kept in the instance's
// registry, null while there is no such window.
QWidget* instanceRootView();
void setInstanceRootView(QWidget* root);

// A two-second message near the bottom of the root view; nothing when the
// view does not exist yet. The text is shown as given (callers translate).
void showToast(const QString& message);
// The same on a red background, for a failure.
void showErrorToast(const QString& message);

// Copies a peer's fingerprint and says so; an empty one only says there is none.
void onCopyFingerprint(const QString& fingerprint);
