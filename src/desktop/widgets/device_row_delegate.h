#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Draws one row of the device list, 50 high: the status image and the note
// name (or the ID) cut to 270 wide. The row under the pointer is lit more
// strongly than the selected one. The full name is the tooltip of a name
// that had to be cut.
class DeviceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 50;
    static constexpr int iconSize = 28;
    static constexpr int nameWidth = 270;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    // Six status images at most; made once, not per row drawn.
    const QPixmap& icon(const QString& asset) const;

    mutable QHash<QString, QPixmap> icons_;
};
