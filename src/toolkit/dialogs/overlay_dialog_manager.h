#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "dialog.h"
#include "observable.h"
#include "overlay_key_state.h"

struct DialogShowOptions {
    bool clickMaskDismiss = false;
    bool backDismiss = false;
    QString tag; // empty: the next number of the tag counter
};

// The dialogs of one window or session, kept by text tag in the window's
// overlay, so that code knowing a tag can test for it, replace it or close it.
class OverlayDialogManager {
public:
    // The builder gets a rebuild function, the dialog's close function and
    // the overlay it is shown in, and returns the dialog's view.
    using Close = std::function<void(const QVariant& result)>;
    using Builder = std::function<QWidget*(std::function<void()> rebuild, Close close, QWidget* context)>;

    using ShowOptions = DialogShowOptions;

    OverlayDialogManager();
    ~OverlayDialogManager();
    OverlayDialogManager(const OverlayDialogManager&) = delete;
    OverlayDialogManager& operator=(const OverlayDialogManager&) = delete;

    void setOverlayState(std::shared_ptr<OverlayKeyState> state);
    OverlayKeyState& overlayState() const { return *overlayState_; }

    // Shows the dialog and completes with its result (invalid when it closed
    // without one). Fails when there is no overlay to show it in.
    QCoro::Task<QVariant> show(Builder builder, ShowOptions options = {});
    // The same without waiting: the dialog, or null when there is no overlay.
    std::shared_ptr<Dialog> open(Builder builder, ShowOptions options = {}, QString* usedTag = nullptr);

    bool existing(const QString& tag) const { return dialogs_.contains(tag); }
    QStringList tags() const { return dialogs_.keys(); }
    std::shared_ptr<Dialog> dialog(const QString& tag) const { return dialogs_.value(tag); }
    void dismissByTag(const QString& tag);
    void dismissAll();

    // A loading dialog with an optional Cancel; answers the tag it used.
    QString showLoading(const QString& text, std::function<void()> onCancel = {}, bool showCancel = true);

    // The draggable action bar of a mobile peer; the factory builds the bar
    // inside the overlay and gets the function that hides it again.
    void showMobileActionsOverlay(std::function<QWidget*(QWidget* overlay, std::function<void()> hide)> makeBar);
    void hideMobileActionsOverlay();
    rx::RxBool mobileActionsVisible {false};

    static QString noOverlayError();

private:
    QString nextTag();

    std::shared_ptr<OverlayKeyState> overlayState_;
    // Insertion order matters for dismissAll.
    QStringList order_;
    QMap<QString, std::shared_ptr<Dialog>> dialogs_;
    int tagCounter_ = 0;
    QPointer<QWidget> mobileActions_;
};
