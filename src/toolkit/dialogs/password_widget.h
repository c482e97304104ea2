/*
 * Declares a masked password entry; visible_ starts false, and only toggleVisible() flips it,
 * whether the eye button's click or a caller triggers it.
 */
#pragma once

#include <QWidget>

class DialogTextField;
class QLineEdit;
class QToolButton;

// A password entry: masked until the eye button shows it.
class PasswordWidget : public QWidget {
    Q_OBJECT
public:
    explicit PasswordWidget(const QString& errorText = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const;
    QString text() const;
    void setErrorText(const QString& errorText);
    bool passwordVisible() const { return visible_; }
    void toggleVisible();
    QToolButton* eyeButton() const { return eye_; }

private:
    void refresh();

    DialogTextField* field_;
    QToolButton* eye_;
    bool visible_ = false;
};
