/*
 * Shows the builder's widget in a frameless popup whose bottom-left corner sits at the point. When
 * the popup would run past the right or top of that screen's available area, it opens to the left
 * or below instead. It deletes itself on close, so the 300 s timer and the returned closer both
 * check a QPointer.
 */
#include "show_right_menu.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

std::function<void()> showRightMenu(const std::function<QWidget*()>& builder, QPoint globalPosition)
{
    auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QVBoxLayout(popup);
    l->setContentsMargins(0, 0, 0, 0);
    // With no builder, or a null result, the popup is empty.
    if (QWidget* view = builder ? builder() : nullptr)
        l->addWidget(view);
    popup->adjustSize();
    QPoint topLeft(globalPosition.x(), globalPosition.y() - popup->height());
    if (QScreen* s = QGuiApplication::screenAt(globalPosition)) {
        const QRect area = s->availableGeometry();
        // Point x 1800 and width 200 against area.right() 1919 give 2000 > 1919, so x becomes
        // 1600.
        if (topLeft.x() + popup->width() > area.right())
            topLeft.setX(globalPosition.x() - popup->width());
        if (topLeft.y() < area.top())
            topLeft.setY(globalPosition.y());
    }
    popup->move(topLeft);
    popup->show();
    QPointer<QWidget> guard = popup;
    QTimer::singleShot(300 * 1000, popup, [guard] {
        if (guard)
            guard->close();
    });
    return [guard] {
        if (guard)
            guard->close();
    };
}
