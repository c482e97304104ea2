/*
 * Paints the rows of a transfer log list: a direction picture, the file name cut to one line, and
 * a details line with the total size and, only while the job runs, its speed, followed by a
 * divider. Each row's laid-out texts are cached by row number. The cache is emptied when the font
 * changes, or when it holds 200 rows and a new row is asked for. Row height comes from names_,
 * which records the tallest name line seen by sizeHint and paint. When paint meets a taller name,
 * it queues sizeHintChanged so the view lays the rows out again after painting. The tooltip shows
 * the full name.
 */
#include "transfer_log_delegate.h"

#include "formatting.h"
#include "job_progress.h"
#include "plain_text.h"
#include "transfer_log_list_model.h"
#include "translation_and_options.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kPicture = 32;
constexpr int kSmallPicture = 14;
constexpr int kMarginX = 8;
constexpr int kMarginTop = 6;
constexpr int kGap = 8;

// Loads a resource picture and scales it into a size-by-size square, keeping its aspect ratio, so
// a non-square picture ends smaller along one side.
QPixmap asset(const char* path, int size)
{
    return QPixmap(QString::fromLatin1(path)).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Decides both whether the speed is drawn and whether the local picture is left out.
bool running(const QModelIndex& index)
{
    return index.data(TransferLogListModel::StateRole).toInt() == int(JobState::inProgress);
}

} // namespace

TransferLogDelegate::TransferLogDelegate(QObject* parent) :
    QStyledItemDelegate(parent),
    left_(asset(":/assets/file_trans_left.png", kPicture)),
    right_(asset(":/assets/file_trans_right.png", kPicture)),
    local_(asset(":/assets/local_pc.png", kSmallPicture))
{
}

// The size is read as a 64-bit integer and handed to readableFileSize as a double.
QString TransferLogDelegate::totalText(const QModelIndex& index)
{
    return translate(QStringLiteral("Total")) + QLatin1Char(' ') + readableFileSize(double(index.data(TransferLogListModel::TotalSizeRole).toLongLong()));
}

QString TransferLogDelegate::speedText(const QModelIndex& index)
{
    // Paint relies on the empty result to skip the speed entirely.
    if (!running(index))
        return {};
    return translate(QStringLiteral("Speed")) + QLatin1Char(' ') + readableFileSize(index.data(TransferLogListModel::SpeedRole).toDouble()) + QStringLiteral("/s");
}

bool TransferLogDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only tooltips on a valid row are handled here; every other help event goes to the base
    // class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Shows the whole display text, not the cut name drawn in the row; returning true marks the
    // event handled.
    QToolTip::showText(event->globalPos(), PlainText::toolTip(index.data(Qt::DisplayRole).toString()), view);
    return true;
}

namespace {

QStaticText plainStatic(const QString& text)
{
    // File names come from the other side: never markup.
    QStaticText t(text);
    // QStaticText defaults to Qt::AutoText, which would render a name that looks like HTML as
    // markup.
    t.setTextFormat(Qt::PlainText);
    return t;
}

// Where a one-line text of that font starts so that it is centred in
// `box` as drawText would centre it.
QPointF centredLeft(const QRect& box, const QFontMetrics& metrics)
{
    // QStaticText draws from its top-left corner, so centring is done by offset: for a 14 px box
    // and a 12 px font height, the text starts 1 px below the box top.
    return QPointF(box.left(), box.top() + (box.height() - metrics.height()) / 2.0);
}

} // namespace

TransferLogDelegate::Texts& TransferLogDelegate::textsOf(int row, const QFont& font) const
{
    // About two screens of rows; scrolling further starts over.
    constexpr size_t kMaxRows = 200;
    // Cut names and heights depend on the font, so a font change invalidates every cached row.
    if (font != textsFont_) {
        texts_.clear();
        textsFont_ = font;
    }
    // For example, with 200 rows cached, asking for an uncached row empties the map before
    // inserting it, while asking for a cached row keeps everything.
    if (texts_.size() >= kMaxRows && !texts_.count(row))
        texts_.clear();
    return texts_[row];
}

namespace {

QFont smallFont(const QFont& font)
{
    // The details line uses a fixed 12 px font, whatever the list font's size.
    QFont small = font;
    small.setPixelSize(12);
    return small;
}

} // namespace

int TransferLogDelegate::nameWidth(int rowWidth)
{
    // For a 300 px row: 300 - 1 - 16 - 32 - 8 = 243 px for the name. Clamped at 0 so a very narrow
    // row never gives elidedText a negative width.
    return std::max(0, rowWidth - 1 - 2 * kMarginX - kPicture - kGap);
}

int TransferLogDelegate::heightFor(const QFont& font) const
{
    // The details line is at least as high as the 14 px local picture.
    const int details = std::max(QFontMetrics(smallFont(font)).height(), kSmallPicture);
    // For example, with a 17 px name line and a 15 px details line: 6 + 17 + 2 + 15 + 6 = 46,
    // below rowHeight, so the row is 52 px.
    return std::max(int(rowHeight), kMarginTop + names_.height(font) + 2 + details + kMarginTop);
}

QSize TransferLogDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Width comes from the view's viewport when there is one, otherwise from the option's rect,
    // and is at least 1.
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 1);
    // The rows are of one height: the one asked about counts with the names
    // drawn before it.
    const QString name = QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameWidth(width));
    // Records the height of this row's name as cut to that width, so the height returned also
    // covers it.
    names_.take(TallestLine::of(name, option.font), option.font);
    return QSize(width, heightFor(option.font));
}

void TransferLogDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Everything below changes clip, font and pen; the matching restore at the end keeps those
    // changes from reaching the next row.
    p->save();
    const QRect r = option.rect;
    // A row paints inside itself: what a file's name draws above or below
    // its line never covers the rows around it.
    p->setClipRect(r, Qt::IntersectClip);
    if (option.state & QStyle::State_Selected)
        p->fillRect(r, option.palette.color(QPalette::AlternateBase));
    // Remote jobs get the left picture, all others the right one.
    const QPixmap& direction = index.data(TransferLogListModel::IsRemoteRole).toBool() ? left_ : right_;
    const int top = r.top() + kMarginTop;
    p->drawPixmap(QRect(r.left() + kMarginX, top, kPicture, kPicture), direction);

    const int textLeft = r.left() + kMarginX + kPicture + kGap;
    const int textWidth = nameWidth(r.width());
    Texts& texts = textsOf(index.row(), option.font);
    QFont nameFont = option.font;
    p->setFont(nameFont);
    p->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics nameMetrics(nameFont);
    const QString fileName = index.data(Qt::DisplayRole).toString();
    // The name is cut and laid out again only when the name or the available width changed, so a
    // speed update skips this work.
    if (fileName != texts.name || textWidth != texts.nameWidth) {
        texts.name = fileName;
        texts.nameWidth = textWidth;
        const QString shown = nameMetrics.elidedText(fileName, Qt::ElideRight, textWidth);
        texts.shownName = plainStatic(shown);
        texts.nameHeight = TallestLine::of(shown, nameFont);
        // A name taller than the rows so far makes them all taller, once
        // this paint is over.
        if (names_.take(texts.nameHeight, nameFont)) {
            QMetaObject::invokeMethod(
                const_cast<TransferLogDelegate*>(this), [self = const_cast<TransferLogDelegate*>(this), at = QPersistentModelIndex(index)] { emit self->sizeHintChanged(at); }, Qt::QueuedConnection);
        }
    }
    // Every row uses the same name line height, the tallest recorded so far.
    const int nameLineHeight = names_.height(nameFont);
    {
        // The name stays on its line, off the sizes under it; the line is
        // as high as the fonts the name is drawn in.
        const QRect nameLine(textLeft, top, textWidth, nameLineHeight);
        p->save();
        p->setClipRect(nameLine, Qt::IntersectClip);
        // Centres the name on the shared line: with a 20 px line and a 16 px name, it is drawn 2
        // px lower.
        p->drawStaticText(QPointF(textLeft, top + (nameLineHeight - texts.nameHeight) / 2.0), texts.shownName);
        p->restore();
    }

    const QFont small = smallFont(option.font);
    const QFontMetrics smallMetrics(small);
    p->setFont(small);
    int x = textLeft;
    const int lineTop = top + nameLineHeight + 2;
    const int lineHeight = std::max(smallMetrics.height(), kSmallPicture);
    // Finished or waiting jobs show the local picture, shifting the texts right by 14 + 6 = 20 px.
    if (!running(index)) {
        p->drawPixmap(QRect(x, lineTop + (lineHeight - kSmallPicture) / 2, kSmallPicture, kSmallPicture), local_);
        x += kSmallPicture + 6;
    }
    const QString total = totalText(index);
    // The total is laid out again only when its text changed.
    if (total != texts.total) {
        texts.total = total;
        texts.shownTotal = plainStatic(total);
    }
    p->setPen(QColor(Qt::gray));
    p->drawStaticText(centredLeft(QRect(x, lineTop, textWidth, lineHeight), smallMetrics), texts.shownTotal);
    // The speed follows the total with a 6 px gap, measured on the uncached text.
    x += smallMetrics.horizontalAdvance(total) + 6;
    const QString speed = speedText(index);
    if (!speed.isEmpty()) {
        if (speed != texts.speed) {
            texts.speed = speed;
            texts.shownSpeed = plainStatic(speed);
        }
        p->setPen(QColor::fromRgba(0xFF4C83F3));
        // The speed box runs to the row's right edge, clamped at zero width.
        p->drawStaticText(centredLeft(QRect(x, lineTop, std::max(0, r.right() - x), lineHeight), smallMetrics), texts.shownSpeed);
    }
    // The divider sits on the row's last pixel line, inside the clip, inset 8 px on each side.
    p->fillRect(QRect(r.left() + kMarginX, r.bottom(), r.width() - 2 * kMarginX, 1), QColor::fromRgba(0xFFE0E0E0));
    p->restore();
}
