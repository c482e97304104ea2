/*
 * Builds the standard dialog push button with a translated label, a 14-pixel font, a pointing
 * cursor, a filled or outlined style sheet and an optional click action.
 */
#include "dialog_button.h"

#include "dialog_port.h"

QPushButton* dialogButton(const QString& text, std::function<void()> action, const QIcon& icon,
                          const QString& buttonStyle, bool isOutline)
{
    auto* b = new QPushButton(dialogTr(text));
    QFont f = b->font();
    f.setPixelSize(14);
    b->setFont(f);
    b->setFlat(true);
    // Enter presses a focused dialog button once Tab moved the focus to it.
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isNull())
        b->setIcon(icon);
    QString style;
    if (!isOutline)
        style = QStringLiteral("QPushButton { background: #0070FF; color: white; border: none; border-radius: 2px; padding: 8px 30px; }");
    else if (icon.isNull())
        style = QStringLiteral("QPushButton { background: #E9EBEF; color: #333333; border: none; border-radius: 2px; padding: 8px 30px; }");
    else
        style = QStringLiteral("QPushButton { background: transparent; border: 1px solid #9E9E9E; border-radius: 2px; padding: 8px 30px; }");
    style += QStringLiteral(" QPushButton:focus { outline: 1px dotted; }");
    // The caller's sheet comes first, so where both set a property the button's own rules, which
    // come later, take effect.
    b->setStyleSheet(buttonStyle.isEmpty() ? style : buttonStyle + QLatin1Char(' ') + style);
    // With an empty action the button gets no click handler.
    if (action)
        QObject::connect(b, &QPushButton::clicked, b, [action] { action(); });
    return b;
}
