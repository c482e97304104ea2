#pragma once

#include <QLabel>

// A one-line plain-text label that cuts its text with an ellipsis to the
// width it is given, rather than asking its layout for the whole text's
// width. The whole text is its tooltip while it is cut. Line breaks in the
// text show as spaces. It is as high as the fonts its shown text is drawn
// in (a Thai or Khmer name falls back to a taller font than the label's),
// so that no mark above or below the letters is cut away.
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
    // The shown text's line, at least the font's own.
    int lineHeight_ = 0;
};
