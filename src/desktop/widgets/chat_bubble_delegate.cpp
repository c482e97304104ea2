#include "chat_bubble_delegate.h"

#include "chat_message_list_model.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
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

// Wide characters (ideographs, kana, Hangul, full-width forms) take about
// two of the font's average advances.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF)
        || (c >= 0x20000 && c <= 0x3FFFD);
}

// The height a long text takes in lines of `width`, from the font's average
// advance instead of a layout: a row the user has not seen is placed by
// it, and laid out once it comes into view. One pass over the text.
int estimatedTextHeight(const QString& text, int width, const QFont& font)
{
    const QFontMetrics metrics(font);
    const qint64 narrow = std::max(1, metrics.averageCharWidth());
    const qint64 line = std::max<qint64>(width, 2 * narrow);
    qint64 lines = 1;
    qint64 x = 0;
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end) {
        char32_t c = p->unicode();
        if (p->isHighSurrogate() && p + 1 < end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[0], p[1]);
            ++p;
        }
        ++p;
        if (c == QChar::LineSeparator) {
            ++lines;
            x = 0;
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format)
            continue;
        const qint64 advance = isWide(c) ? 2 * narrow : narrow;
        x += advance;
        if (x > line) {
            ++lines;
            x = advance;
        }
    }
    return int(std::min<qint64>(lines * metrics.lineSpacing(), 1 << 24));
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
    QTextLayout layout(shownText(index), sized(font, kTextPixelSize));
    return place(index, viewWidth, font, layout);
}

ChatBubbleDelegate::Geometry ChatBubbleDelegate::place(const QModelIndex& index, int viewWidth, const QFont& font, QTextLayout& layout)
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

ChatBubbleDelegate::ChatBubbleDelegate(const QAbstractItemModel* rows, QObject* parent) :
    QStyledItemDelegate(parent),
    rows_(rows)
{
    if (!rows_)
        return;
    // Rows added at the end leave the others as they are (a row's date
    // line depends only on the row before it); every other change of the
    // rows forgets the heights from the first row it touches.
    connect(rows_, &QAbstractItemModel::modelReset, this, &ChatBubbleDelegate::forget);
    connect(rows_, &QAbstractItemModel::layoutChanged, this, &ChatBubbleDelegate::forget);
    connect(rows_, &QAbstractItemModel::rowsMoved, this, &ChatBubbleDelegate::forget);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int) { forgetFrom(first); });
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) { forgetFrom(first); });
    connect(rows_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex&) { forgetFrom(topLeft.row()); });
}

struct ChatBubbleDelegate::Painted {
    Geometry geometry;
    bool own = false;
    QString time;
    QString date;
    QTextLayout text;
};

ChatBubbleDelegate::~ChatBubbleDelegate() = default;

void ChatBubbleDelegate::forget()
{
    heights_.clear();
    painted_.clear();
}

void ChatBubbleDelegate::forgetFrom(int row)
{
    if (row < 0)
        return;
    if (size_t(row) < heights_.size())
        heights_.resize(size_t(row));
    for (auto it = painted_.begin(); it != painted_.end();) {
        if (it->first >= row)
            it = painted_.erase(it);
        else
            ++it;
    }
}

const ChatBubbleDelegate::Painted& ChatBubbleDelegate::paintedRow(const QModelIndex& index, int width, const QFont& font) const
{
    // About two screens of rows; scrolling further starts over.
    constexpr size_t kMaxPainted = 200;
    const bool kept = rows_ && index.model() == rows_ && index.row() >= 0;
    if (kept) {
        if (width != paintedWidth_ || font != paintedFont_) {
            painted_.clear();
            paintedWidth_ = width;
            paintedFont_ = font;
        }
        const auto it = painted_.find(index.row());
        if (it != painted_.end())
            return *it->second;
    }
    // One layout serves the row's height and its drawing.
    auto row = std::make_unique<Painted>();
    row->text.setText(shownText(index));
    row->text.setFont(sized(font, kTextPixelSize));
    row->text.setCacheEnabled(true);
    row->geometry = place(index, width, font, row->text);
    row->own = index.data(ChatMessageListModel::OwnStyleRole).toBool();
    const QDateTime createdAt = index.data(ChatMessageListModel::CreatedAtRole).toDateTime();
    row->time = createdAt.toString(QStringLiteral("H:mm"));
    row->date = createdAt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!kept) {
        scratch_ = std::move(row);
        return *scratch_;
    }
    if (painted_.size() >= kMaxPainted)
        painted_.clear();
    auto& slot = painted_[index.row()];
    slot = std::move(row);
    return *slot;
}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // As wide as the view: the bubble's share is of the view's width.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 1);
    const int row = index.row();
    // Only the rows of the model the delegate watches are kept.
    if (row < 0 || !rows_ || index.model() != rows_)
        return QSize(width, geometry(index, width, option.font).height);
    if (width != width_ || option.font != font_) {
        heights_.clear();
        width_ = width;
        font_ = option.font;
    }
    if (size_t(row) >= heights_.size())
        heights_.resize(size_t(row) + 1, 0);
    int& height = heights_[size_t(row)];
    if (height != 0)
        return QSize(width, std::abs(height));
    // A short text is laid out at once (that is cheap, and its drawing
    // takes the layout). A long one is placed by an estimate until it comes
    // into view: a burst of long messages lays out only what is seen.
    if (index.data(Qt::DisplayRole).toString().size() <= kLaidOutAtOnce)
        height = geometry(index, width, option.font).height;
    else if (paintedWidth_ == width && paintedFont_ == option.font && painted_.count(row))
        height = paintedRow(index, width, option.font).geometry.height;
    else
        height = -estimatedHeight(index, width, option.font);
    return QSize(width, std::abs(height));
}

int ChatBubbleDelegate::estimatedHeight(const QModelIndex& index, int viewWidth, const QFont& font)
{
    int y = kRowMarginY;
    if (index.data(ChatMessageListModel::NewDayRole).toBool())
        y = kDateLineHeight;
    const QFont textFont = sized(font, kTextPixelSize);
    y += QFontMetrics(sized(font, kTimePixelSize)).height() + kTimeGap;
    const int maxBubble = std::max(2 * paddingX + 20, int(viewWidth * maxBubbleShare));
    const int text = std::max(estimatedTextHeight(shownText(index), maxBubble - 2 * paddingX, textFont), QFontMetrics(textFont).height());
    return y + text + 2 * paddingY + kRowMarginY;
}

void ChatBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Painted& row = paintedRow(index, option.rect.width(), option.font);
    const Geometry& g = row.geometry;
    // A row placed by an estimate came into view: it takes its height, and
    // the view places the rows again.
    const int at = index.row();
    if (rows_ && index.model() == rows_ && at >= 0 && size_t(at) < heights_.size() && heights_[size_t(at)] < 0 && option.rect.width() == width_) {
        heights_[size_t(at)] = g.height;
        if (g.height != option.rect.height()) {
            // After the paint: the view must not place its rows while it
            // draws them.
            auto* self = const_cast<ChatBubbleDelegate*>(this);
            QMetaObject::invokeMethod(
                self, [self, row = QPersistentModelIndex(index)] {
                    if (row.isValid())
                        emit self->sizeHintChanged(row);
                },
                Qt::QueuedConnection);
        }
    }
    const bool own = row.own;
    p->save();
    // A message paints inside its own row: what a text draws above or below
    // its lines (marks stacked on a letter) never covers another message.
    p->setClipRect(option.rect, Qt::IntersectClip);
    p->translate(option.rect.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    if (!g.dateLine.isEmpty()) {
        p->setFont(sized(option.font, kTimePixelSize));
        p->setPen(kGrey);
        p->drawText(g.dateLine, Qt::AlignCenter, row.date);
    }
    p->setFont(sized(option.font, kTimePixelSize));
    p->setPen(kGrey);
    p->drawText(g.time, Qt::AlignVCenter | (own ? Qt::AlignRight : Qt::AlignLeft), row.time);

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

    p->setPen(own ? kOwnText : kOtherText);
    // The text stays in its bubble, off the time above it.
    p->setClipRect(r, Qt::IntersectClip);
    // Only the lines in view are drawn: a long message is far taller.
    row.text.draw(p, g.text.topLeft(), {}, p->clipBoundingRect());
    p->restore();
}
