#pragma once

#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <unordered_map>
#include <vector>

class QAbstractItemModel;

// Draws one chat message of a ChatMessageListModel row: a date line above
// the first message of a day, the time (H:mm), and the text in a rounded
// box at most 70 % of the view's width, on the right in white on blue for
// own messages, on the left in grey otherwise. The text is laid out as
// plain text: it comes from the other side.
class ChatBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `rows` is the model the delegate draws: its row heights are kept
    // until its rows change.
    explicit ChatBubbleDelegate(const QAbstractItemModel* rows, QObject* parent = nullptr);
    ~ChatBubbleDelegate() override;

    // The parts of a row for the view's width, in row coordinates.
    struct Geometry {
        QRect dateLine; // empty unless the row starts a day
        QRect time;
        QRect bubble;
        QRect text;
        int height = 0;
    };
    static Geometry geometry(const QModelIndex& index, int viewWidth, const QFont& font);
    // A row's height from an estimate of its text's lines, without laying
    // it out.
    static int estimatedHeight(const QModelIndex& index, int viewWidth, const QFont& font);
    // Texts up to this long are laid out when first measured; longer ones
    // when they come into view.
    static constexpr int kLaidOutAtOnce = 1000;
    static constexpr double maxBubbleShare = 0.7;
    static constexpr int paddingX = 10;
    static constexpr int paddingY = 6;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A row as drawn: its parts and its text laid out.
    struct Painted;
    const Painted& paintedRow(const QModelIndex& index, int width, const QFont& font) const;
    // The row's geometry, its text laid out into `layout`.
    static Geometry place(const QModelIndex& index, int viewWidth, const QFont& font, class QTextLayout& layout);
    void forget();
    void forgetFrom(int row);

    // Row heights by row, for one view width and font: the view asks for
    // every row's size whenever its layout runs, which is at every new
    // message, so a kept height must cost next to nothing to find. Laying
    // text out is the costly part. 0 marks a row not measured yet, a
    // negative height one placed by its estimate.
    QPointer<const QAbstractItemModel> rows_;
    mutable std::vector<int> heights_;
    mutable int width_ = -1;
    mutable QFont font_;
    // The rows drawn lately, for the same width and font: a new message
    // repaints every row in view, and laying their text out again was most
    // of it.
    mutable std::unordered_map<int, std::unique_ptr<Painted>> painted_;
    mutable std::unique_ptr<Painted> scratch_;
    mutable int paintedWidth_ = -1;
    mutable QFont paintedFont_;
};
