#pragma once

#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "tallest_line.h"

#include <unordered_map>

// Draws one job of a TransferLogListModel row: the direction picture, the
// file name on one line (cut with an ellipsis), and below it the total
// size with, while the job runs, its speed; a 1-pixel divider under it.
// The rows are as high as the tallest name drawn needs (a name falls back to
// the fonts of its scripts, which can be taller than the list's), at least
// rowHeight.
class TransferLogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TransferLogDelegate(QObject* parent = nullptr);

    static constexpr int rowHeight = 52;
    // The texts of the details line, as drawn.
    static QString totalText(const QModelIndex& index);
    static QString speedText(const QModelIndex& index); // empty unless running

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The whole path, as text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    // A row's texts as last drawn. A report of a running transfer changes
    // one text of a row at most (its speed, once a second), and laying the
    // texts out again was most of the repaint.
    struct Texts {
        QString name;
        int nameWidth = -1;
        QStaticText shownName;
        int nameHeight = 0;
        QString total;
        QStaticText shownTotal;
        QString speed;
        QStaticText shownSpeed;
    };
    Texts& textsOf(int row, const QFont& font) const;
    int heightFor(const QFont& font) const;
    static int nameWidth(int rowWidth);

    QPixmap left_;
    QPixmap right_;
    QPixmap local_;
    mutable std::unordered_map<int, Texts> texts_;
    mutable QFont textsFont_;
    mutable TallestLine names_;
};
