#pragma once

#include <QLayout>

#include <vector>

// The tab strip's row: its tabs side by side from the left, each as wide as
// it asks and never squeezed (the strip scrolls instead). A box layout
// places every item again whenever one of them changes; this one places
// only the tabs from the first one whose place or width changed, so a tab
// added at the end places that tab alone, however many there are.
class TabStripLayout : public QLayout {
public:
    explicit TabStripLayout(QWidget* parent = nullptr);
    ~TabStripLayout() override;

    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

    // How many tabs the last placing moved or resized, for tests.
    int lastPlaced() const { return lastPlaced_; }

private:
    struct Slot {
        QLayoutItem* item = nullptr;
        int x = 0;
        int width = -1; // not measured yet
    };
    void insertItem(int index, QLayoutItem* item);
    // Takes the items' widths again after any of them asked for another
    // size; marks the first slot whose place that moves.
    void measure() const;

    mutable std::vector<Slot> slots_;
    mutable bool measured_ = false;
    mutable int width_ = 0;
    mutable int height_ = 0;
    // The first slot whose place may have moved since it was placed.
    mutable size_t dirtyFrom_ = 0;
    QRect placedIn_;
    int lastPlaced_ = 0;
};
