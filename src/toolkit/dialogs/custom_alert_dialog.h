#pragma once

#include <QFrame>
#include <QList>
#include <QMargins>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool owns(QObject* o) const;
    // On the next turn, when the dialog is shown and the focus is not in
    // it already.
    void takeFocusWhenShown();
    // On the next turn, the window's top dialog left takes the focus.
    void handFocusOn();
    void focusNextControl();

    std::function<void()> onSubmit_;
    std::function<void()> onCancel_;
    bool tabPressed_ = false;
};
