/*
 * Declares StateButton; child_ and hoverChild_ are QPointers, so a child deleted elsewhere is
 * skipped instead of being shown. hover_ follows enter and leave events and picks which child the
 * stacked layout shows.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A fixed-size button that shows another child while the pointer is over it.
class StateButton : public QWidget {
    Q_OBJECT
public:
    StateButton(int width, int height, std::function<void()> onPressed, const QString& tooltip, QWidget* child,
                QWidget* hoverChild = nullptr, QWidget* parent = nullptr);

    bool hovered() const { return hover_; }

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void refresh();

    std::function<void()> onPressed_;
    QPointer<QWidget> child_;
    QPointer<QWidget> hoverChild_;
    bool hover_ = false;
};
