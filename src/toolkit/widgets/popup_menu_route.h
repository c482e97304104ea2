#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class PopupMenu;

// The window of a popup menu opened by showMenu: it keeps the anchor and
// the bounds, places the menu again whenever its size changes, closes on a
// press outside it, and says when it closed.
class PopupMenuRoute : public QWidget {
    Q_OBJECT
public:
    PopupMenuRoute(PopupMenu* menu, QRect anchor, QRect bounds, bool rightToLeft, QWidget* owner);
    ~PopupMenuRoute() override;

    PopupMenu* menu() const { return menu_; }
    QRect anchor() const { return anchor_; }
    QRect bounds() const { return bounds_; }
    // Places the menu at its size and shows it.
    void open();
    void dismiss();

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    PopupMenu* menu_;
    QRect anchor_;
    QRect bounds_;
    bool rightToLeft_;
    bool closed_ = false;
};
