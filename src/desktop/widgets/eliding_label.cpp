#include "eliding_label.h"

#include "plain_text.h"
#include "tallest_line.h"

#include <QEvent>

ElidingLabel::ElidingLabel(QWidget* parent) :
    QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    if (line == full_)
        return;
    full_ = line;
    updateGeometry();
    elide();
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for the ellipsis only: the layout may give it less than the text.
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(QStringLiteral("…")), qMax(fm.height(), lineHeight_));
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(full_) + 2, qMax(fm.height(), lineHeight_));
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, width());
    setText(shown);
    // Measured on what shows, which the width bounds: at most a line's worth
    // of text is laid out, however long the whole.
    const int line = TallestLine::of(shown.isEmpty() ? full_.left(64) : shown, font());
    if (line != lineHeight_) {
        lineHeight_ = line;
        updateGeometry();
    }
    // The whole text as it is: a tooltip would read markup.
    setToolTip(shown == full_ ? QString() : PlainText::toolTip(full_));
}
