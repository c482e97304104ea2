#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QWidget>

class QLabel;

// A labelled single-line entry of a dialog, with hint, helper and error
// texts; it takes the focus when shown, unless a field of its dialog has
// it already or a question drawn over the dialog holds the keyboard.
class DialogTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hintText;
        QString helperText;
        QWidget* prefixIcon = nullptr;
        QWidget* suffixIcon = nullptr;
        bool obscureText = false;
    };

    DialogTextField(const QString& title, const QString& errorText, const Options& options, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setErrorText(const QString& errorText);
    void setObscureText(bool obscure);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void takeFocusFirst();

    QLineEdit* edit_;
    QLabel* error_;
};
