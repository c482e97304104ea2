#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include "tallest_line.h"

// Draws one row of the transfer list from a JobListModel's roles: the
// direction, the file name over the total, speed and state, and at the
// right end the resume button (paused jobs only) and the cancel button.
// The buttons are drawn, not widgets; a press and release on one reports
// the row it was drawn in, so the button of the row under the pointer is
// the one that acts, wherever the list is scrolled. The rows are as high as
// the tallest name drawn needs (a name falls back to the fonts of its
// scripts), at least rowHeight.
class JobRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;
    static constexpr int buttonSize = 24;

    explicit JobRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Where the buttons of a row drawn in rect lie.
    static QRect cancelRect(const QRect& row);
    static QRect resumeRect(const QRect& row);

signals:
    void cancelClicked(int row);
    void resumeClicked(int row);

private:
    enum class Button { none,
                        cancel,
                        resume };
    static Button buttonAt(const QRect& row, const QPoint& pos, bool resumeShown);
    static int nameWidth(const QRect& row, bool resumeShown);
    int heightFor(const QFont& font) const;

    QIcon left_;
    QIcon right_;
    QIcon computer_;
    QIcon cancel_;
    QIcon resume_;
    mutable TallestLine names_;
    // The button pressed, by the row's job id, until its release.
    Button pressed_ = Button::none;
    QVariant pressedJob_;
};
