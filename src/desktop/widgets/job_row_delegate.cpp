/*
 * Paints the rows of the transfer list and handles clicks on buttons that are drawn rather than
 * real widgets. Static helpers share the geometry: cancelRect sits at the row's right end, and
 * resumeRect sits one button plus 4 px to its left. Both nameWidth and paint end the text before
 * whichever button is leftmost. Both sizeHint and paint feed each elided name to names_, which
 * sets the row height. When paint meets a taller name, it queues sizeHintChanged. editorEvent
 * pairs a press with its release through pressed_ and pressedJob_, and helpEvent shows tooltips.
 */
#include "job_row_delegate.h"

#include "job_list_model.h"
#include "plain_text.h"
#include "translation_and_options.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace {

QIcon standard(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

constexpr int kMargin = 8;
constexpr int kIcon = 20;
// Above and below the two lines of a row.
constexpr int kRowMargin = 6;

} // namespace

JobRowDelegate::JobRowDelegate(QObject* parent) :
    QStyledItemDelegate(parent),
    // Made once for every row.
    left_(standard(QStyle::SP_ArrowLeft)),
    right_(standard(QStyle::SP_ArrowRight)),
    computer_(standard(QStyle::SP_ComputerIcon)),
    cancel_(standard(QStyle::SP_DialogCloseButton)),
    resume_(standard(QStyle::SP_BrowserReload))
{
}

// Mirrors the text span paint uses, from after the direction icon (8+20+8 px) to 8 px before the
// leftmost button. Example: a row 300 wide with no resume gives cancel left 299-8-24+1 = 268,
// textRight 260, textLeft 36, width 224.
int JobRowDelegate::nameWidth(const QRect& row, bool resumeShown)
{
    const int textRight = (resumeShown ? resumeRect(row) : cancelRect(row)).left() - kMargin;
    const int textLeft = row.left() + kMargin + kIcon + kMargin;
    return std::max(0, textRight - textLeft);
}

int JobRowDelegate::heightFor(const QFont& font) const
{
    // Example: a 17 px name line, a 2 px gap, a 17 px detail line and 6+6 margins give 48, exactly
    // rowHeight; any taller name makes the row taller.
    return std::max(int(rowHeight), names_.height(font) + 2 + QFontMetrics(font).height() + 2 * kRowMargin);
}

QSize JobRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The rows are of one height: the one asked about counts with the names
    // drawn before it.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Elides at the viewport's width, so the name measured here is the one paint draws in a
    // full-width row.
    const QRect row(0, 0, view ? view->viewport()->width() : option.rect.width(), rowHeight);
    const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       nameWidth(row, index.data(JobListModel::ShowResumeRole).toBool()));
    names_.take(TallestLine::of(name, option.font), option.font);
    return QSize(option.rect.width(), heightFor(option.font));
}

QRect JobRowDelegate::cancelRect(const QRect& row)
{
    // The +1 is there because QRect::right() is left+width-1, so the button's right edge stays
    // kMargin inside the row; it is centred vertically.
    return QRect(row.right() - kMargin - buttonSize + 1, row.center().y() - buttonSize / 2, buttonSize, buttonSize);
}

QRect JobRowDelegate::resumeRect(const QRect& row)
{
    return cancelRect(row).translated(-(buttonSize + 4), 0);
}

JobRowDelegate::Button JobRowDelegate::buttonAt(const QRect& row, const QPoint& pos, bool resumeShown)
{
    // Cancel is tested first. With the 4 px gap the two rects never overlap, so the order only
    // saves a lookup.
    if (cancelRect(row).contains(pos))
        return Button::cancel;
    if (resumeShown && resumeRect(row).contains(pos))
        return Button::resume;
    return Button::none;
}

void JobRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    const QRect r = option.rect;
    p->fillRect(r, option.palette.base());
    const bool remote = index.data(JobListModel::IsRemoteRole).toBool();
    // The direction icon: a left arrow for remote jobs, a right arrow otherwise.
    const QRect dir(r.left() + kMargin, r.center().y() - kIcon / 2, kIcon, kIcon);
    (remote ? left_ : right_).paint(p, dir);

    const bool showResume = index.data(JobListModel::ShowResumeRole).toBool();
    const int textRight = (showResume ? resumeRect(r) : cancelRect(r)).left() - kMargin;
    const int textLeft = dir.right() + kMargin;
    const QFontMetrics fm(option.font);
    const int lineH = fm.height();
    const QString name = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, textRight - textLeft));
    // A name taller than the rows so far makes them all taller, once this
    // paint is over.
    if (names_.take(TallestLine::of(name, option.font), option.font)) {
        // Queued so the view relays out after this paint rather than during it. The persistent
        // index stays valid if rows move before the call runs.
        QMetaObject::invokeMethod(
            const_cast<JobRowDelegate*>(this), [self = const_cast<JobRowDelegate*>(this), at = QPersistentModelIndex(index)] { emit self->sizeHintChanged(at); }, Qt::QueuedConnection);
    }
    // The name's line is as high as the fonts it is drawn in.
    const int nameH = names_.height(option.font);
    // Centres the name line, the 2 px gap and the detail line as one block in the row.
    const int top = r.top() + (r.height() - nameH - lineH - 2) / 2;

    // The file name, one line, cut with an ellipsis.
    p->setFont(option.font);
    p->setPen(option.palette.color(QPalette::Text));
    p->drawText(QRect(textLeft, top, textRight - textLeft, nameH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

    // The computer image (not while running), the total, the speed and
    // the state.
    int x = textLeft;
    const int y2 = top + nameH + 2;
    if (index.data(JobListModel::ShowComputerRole).toBool()) {
        computer_.paint(p, QRect(x, y2 + (lineH - 14) / 2, 14, 14));
        x += 14 + 6;
    }
    // small is an unchanged copy of option.font, so fm measures the detail parts in the font they
    // are drawn in.
    QFont small = option.font;
    p->setFont(small);
    // Each part is elided to the space left and drawn from x, then x moves past it plus 6 px.
    // Empty texts are skipped, and once x reaches textRight the remaining parts are dropped.
    auto part = [&](const QString& text, const QColor& color) {
        if (text.isEmpty() || x >= textRight)
            return;
        p->setPen(color);
        const QString shown = fm.elidedText(text, Qt::ElideRight, textRight - x);
        p->drawText(QRect(x, y2, textRight - x, lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        x += fm.horizontalAdvance(shown) + 6;
    };
    const QColor grey = option.palette.color(QPalette::PlaceholderText);
    part(index.data(JobListModel::TotalTextRole).toString(), grey);
    part(index.data(JobListModel::SpeedTextRole).toString(), grey);
    part(index.data(JobListModel::StateTextRole).toString(),
         index.data(JobListModel::StateIsErrorRole).toBool() ? QColor(0xdd, 0x33, 0x33) : grey);

    if (showResume)
        resume_.paint(p, resumeRect(r).adjusted(3, 3, -3, -3));
    cancel_.paint(p, cancelRect(r).adjusted(3, 3, -3, -3));
    // The divider under each row.
    p->setPen(QColor(0xe5, 0xe5, 0xe5));
    // r.bottom() is the last pixel row inside the rect, so the divider never spills into the next
    // row.
    p->drawLine(r.left() + kMargin, r.bottom(), r.right() - kMargin, r.bottom());
    p->restore();
}

bool JobRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only left-button presses, double clicks and releases are handled; returning false leaves
    // every other event to the view.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    const Button at = buttonAt(option.rect, me->pos(), index.data(JobListModel::ShowResumeRole).toBool());
    const QVariant job = index.data(JobListModel::UnderlyingDataRole);
    // A press is consumed only when it hits a button, so presses elsewhere still select the row.
    if (event->type() != QEvent::MouseButtonRelease) {
        // A press (or the second press of a double click) arms the button.
        pressed_ = at;
        pressedJob_ = job;
        return at != Button::none;
    }
    // Every release clears the armed state, so one press can act at most once.
    const Button armed = std::exchange(pressed_, Button::none);
    const QVariant armedJob = std::exchange(pressedJob_, QVariant());
    // Acts only when the release hits the armed button of the same job. If rows shift between
    // press and release and a different job lies under the pointer, nothing is emitted.
    if (at == Button::none || at != armed || armedJob != job)
        return false;
    if (at == Button::cancel)
        emit cancelClicked(index.row());
    else
        emit resumeClicked(index.row());
    return true;
}

bool JobRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Both tooltip branches return true, so the base class never shows its own text. Over a button
    // the tooltip names it; elsewhere it shows the row's ToolTipRole text as plain text.
    if (event->type() == QEvent::ToolTip) {
        const Button at = buttonAt(option.rect, event->pos(), index.data(JobListModel::ShowResumeRole).toBool());
        if (at != Button::none) {
            QToolTip::showText(event->globalPos(), translate(at == Button::cancel ? QStringLiteral("Cancel") : QStringLiteral("Resume")), view);
            return true;
        }
        // The source path, as plain text.
        QToolTip::showText(event->globalPos(), PlainText::toolTip(index.data(Qt::ToolTipRole).toString()), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
