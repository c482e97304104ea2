#include "chat_bubble_delegate.h"

#include "chat_message_list_model.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kDateLineHeight = 22;
constexpr int kTimeGap = 2;
constexpr int kRowMarginY = 4;
constexpr int kTimePixelSize = 11;
constexpr int kTextPixelSize = 14;

const QColor kOwnText = Qt::white;
const QColor kOwnBack = QColor::fromRgba(0xFF4C83F3);
const QColor kOtherText = QColor::fromRgba(0xFF666666);
const QColor kOtherBack = QColor::fromRgba(0xFFF2F3F5);
const QColor kGrey = QColor::fromRgba(0xFF999999);

QFont sized(QFont f, int px)
{
    f.setPixelSize(px);
    return f;
}

// Lays the text out in lines of at most `width`, breaking between words
// and inside a word only when it does not fit; the size it needs.
QSizeF layoutText(QTextLayout& layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qreal widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, y);
}

QString shownText(const QModelIndex& index)
{
    // Line separators from a Shift+Enter are line breaks for the layout.
    QString text = index.data(Qt::DisplayRole).toString();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

ChatBubbleDelegate::Geometry ChatBubbleDelegate::geometry(const QModelIndex& index, int viewWidth, const QFont& font)
{
    Geometry g;
    const bool own = index.data(ChatMessageListModel::OwnStyleRole).toBool();
    int y = kRowMarginY;
    if (index.data(ChatMessageListModel::NewDayRole).toBool()) {
        g.dateLine = QRect(0, 0, viewWidth, kDateLineHeight);
        y = kDateLineHeight;
    }
    const QFontMetrics timeMetrics(sized(font, kTimePixelSize));
    const QString time = index.data(ChatMessageListModel::CreatedAtRole).toDateTime().toString(QStringLiteral("H:mm"));
    const int timeWidth = timeMetrics.horizontalAdvance(time);
    g.time = QRect(own ? viewWidth - timeWidth : 0, y, timeWidth, timeMetrics.height());
    y += g.time.height() + kTimeGap;

    const int maxBubble = std::max(2 * paddingX + 20, int(viewWidth * maxBubbleShare));
    QTextLayout layout(shownText(index), sized(font, kTextPixelSize));
    const QSizeF textSize = layoutText(layout, maxBubble - 2 * paddingX);
    // Rounded up, so that the last glyph never wraps away.
    const int textWidth = int(std::ceil(textSize.width()));
    const int textHeight = std::max(int(std::ceil(textSize.height())), QFontMetrics(sized(font, kTextPixelSize)).height());
    const int bubbleWidth = textWidth + 2 * paddingX;
    g.bubble = QRect(own ? viewWidth - bubbleWidth : 0, y, bubbleWidth, textHeight + 2 * paddingY);
    g.text = g.bubble.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    g.height = g.bubble.bottom() + 1 + kRowMarginY;
    return g;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As wide as the view: the bubble's share is of the view's width.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 1);
    const QString key = QString::number(width) + QLatin1Char(index.data(ChatMessageListModel::NewDayRole).toBool() ? 'd' : '-') + option.font.key() + QChar(0) + index.data(Qt::DisplayRole).toString();
    auto it = heights_.constFind(key);
    if (it == heights_.constEnd()) {
        // Bounded: a resize makes every width new.
        if (heights_.size() > 4000)
            heights_.clear();
        it = heights_.insert(key, geometry(index, width, option.font).height);
    }
    return QSize(width, *it);
}

void ChatBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Geometry g = geometry(index, option.rect.width(), option.font);
    const bool own = index.data(ChatMessageListModel::OwnStyleRole).toBool();
    p->save();
    p->translate(option.rect.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    if (!g.dateLine.isEmpty()) {
        p->setFont(sized(option.font, kTimePixelSize));
        p->setPen(kGrey);
        p->drawText(g.dateLine, Qt::AlignCenter, index.data(ChatMessageListModel::CreatedAtRole).toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    p->setFont(sized(option.font, kTimePixelSize));
    p->setPen(kGrey);
    p->drawText(g.time, Qt::AlignVCenter | (own ? Qt::AlignRight : Qt::AlignLeft), index.data(ChatMessageListModel::CreatedAtRole).toDateTime().toString(QStringLiteral("H:mm")));

    // Nearly square at the top corner on the author's side.
    const QRectF r = g.bubble;
    const qreal big = 8;
    const qreal small = 2;
    const qreal tl = own ? big : small;
    const qreal tr = own ? small : big;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - big);
    path.quadTo(r.right(), r.bottom(), r.right() - big, r.bottom());
    path.lineTo(r.left() + big, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - big);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    const bool selected = option.state & QStyle::State_Selected;
    QColor back = own ? kOwnBack : kOtherBack;
    if (selected)
        back = back.darker(115);
    p->fillPath(path, back);

    QTextLayout layout(shownText(index), sized(option.font, kTextPixelSize));
    layoutText(layout, g.bubble.width() - 2 * paddingX);
    p->setPen(own ? kOwnText : kOtherText);
    layout.draw(p, g.text.topLeft());
    p->restore();
}
