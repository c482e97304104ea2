#pragma once

#include <QFrame>
#include <QList>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>

// The common frame of the program's dialogs: title, content, centred action
// buttons, and the keyboard rules: Escape cancels, Enter submits until Tab
// moved the focus (from then on Enter reaches the focused control).
class CustomAlertDialog : public QFrame {
    Q_OBJECT
public:
    struct Config {
        QWidget* title = nullptr;
        std::optional<QMargins> titlePadding;
        QWidget* content = nullptr;
        QList<QWidget*> actions;
        int maxContentWidth = 1000;
        std::function<void()> onSubmit;
        std::function<void()> onCancel;
    };

    explicit CustomAlertDialog(const Config& config, QWidget* parent = nullptr);
    ~CustomAlertDialog() override;

    bool tabPressed() const { return tabPressed_; }
    // The control of this dialog that had the focus last, while it is
    // still one the focus can go back to; null before the user's focus
    // ever left one of its controls.
    QWidget* lastFocus() const;
    // What had the focus outside the window's dialogs when the first of
    // those now over it took the focus; null when nothing did.
    QWidget* focusBeneath() const { return beneath_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool owns(QObject* o) const;
    // On the next turn, when the dialog is shown: the focus goes back to
    // the control of it that had it last, else to the dialog when it is
    // not in it already.
    void takeFocusWhenShown();
    void takeFocus();
    // The window's top dialog left takes the focus; with none left, what
    // had it before the dialogs came. At once (as the dialog hides) when
    // `now`, and on the next turn.
    void handFocusOn(bool now);
    void noteFocusBeneath(QWidget* focus);
    void focusNextControl();

    std::function<void()> onSubmit_;
    std::function<void()> onCancel_;
    bool tabPressed_ = false;
    QPointer<QWidget> lastFocus_;
    QPointer<QWidget> beneath_;
};
