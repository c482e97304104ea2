#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

// The program's popup menu as a plain view: a card as wide as its widest
// item, 8 pixels of room above and below the items, scrolling when it is
// too high. Whoever shows it decides what closing means (onDismiss); the
// menu window of showMenu closes itself.
class PopupMenu : public QWidget {
    Q_OBJECT
public:
    // Takes the items (PopupMenuItem, PopupMenuDivider or any widget).
    explicit PopupMenu(std::vector<QWidget*> items, double elevation = 8, QWidget* parent = nullptr);

    // The menu around a widget, or null.
    static PopupMenu* of(QWidget* widget);

    // Whether someone closes the menu when asked.
    bool canDismiss() const { return bool(onDismiss); }
    void dismiss();
    std::function<void()> onDismiss;

    const std::vector<QWidget*>& items() const { return items_; }
    double elevation() const { return elevation_; }
    // The size of the menu with all its items shown.
    QSize sizeHint() const override;
    // Laid-out sizes of the items, in their order.
    std::vector<QSize> itemSizes() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<QWidget*> items_;
    double elevation_;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
};
