#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// Draws one job of a TransferLogListModel row: the direction picture, the
// file name on one line (cut with an ellipsis), and below it the total
// size with, while the job runs, its speed; a 1-pixel divider under it.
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
    QPixmap left_;
    QPixmap right_;
    QPixmap local_;
};
