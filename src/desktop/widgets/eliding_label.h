#pragma once

#include <QLabel>

// A one-line plain-text label that cuts its text with an ellipsis to the
// width it is given, rather than asking its layout for the whole text's
// width. The whole text is its tooltip while it is cut. Line breaks in the
// text show as spaces.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};
