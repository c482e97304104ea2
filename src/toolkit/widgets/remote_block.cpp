/*
 * Covers a child with a half-black layer while the pointer seems to be driven remotely. Entering
 * starts check, which may first ask the use function, then has the port measure, waits 120 ms and
 * reads the last remote mouse time. decide turns both times into a verdict on the blocked flag.
 * The flag's subscription shows or hides the cover, and leaving clears the flag.
 */
#include "remote_block.h"

#include <QDateTime>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QtDebug>

#include <qcoro/qcorotimer.h>

#include <cmath>

RemoteBlock::RemoteBlock(QWidget* child, std::shared_ptr<RemoteMouseTimePort> mouse, Use use, QWidget* parent) :
    QWidget(parent), child_(child), cover_(new QWidget(this)), mouse_(std::move(mouse)), use_(std::move(use))
{
    if (child_)
        child_->setParent(this);
    cover_->setObjectName(QStringLiteral("remoteBlockCover"));
    cover_->setStyleSheet(QStringLiteral("background-color: rgba(0,0,0,128);"));
    cover_->setAttribute(Qt::WA_StyledBackground);
    cover_->hide();
    // The child was reparented after the cover was made, so it stacks above the cover; raise puts
    // the cover on top so that it takes the pointer.
    sub_ = rx::Subscription<bool>(blocked, [this](const bool& b) {
        cover_->setVisible(b);
        if (b)
            cover_->raise();
    });
}

std::optional<bool> RemoteBlock::decide(double enteredAtMs, double mouseTimeMs)
{
    const double diff = enteredAtMs - mouseTimeMs;
    if (std::isnan(diff))
        return std::nullopt;
    // A negative difference also blocks: remote input during the 120 ms wait, after the pointer
    // entered, counts as well.
    if (diff < 120)
        return true;
    return std::nullopt;
}

void RemoteBlock::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
    cover_->setGeometry(rect());
}

void RemoteBlock::leaveEvent(QEvent* event)
{
    blocked.set(false);
    QWidget::leaveEvent(event);
}

void RemoteBlock::enterEvent(QEvent* event)
{
    check();
    QWidget::enterEvent(event);
}

QCoro::Task<> RemoteBlock::check()
{
    // Guards every use of the widget after a suspension, since the widget may be deleted
    // meanwhile; the local copies keep the port and the use function alive across the awaits.
    QPointer<RemoteBlock> self = this;
    if (!mouse_)
        co_return;
    const std::shared_ptr<RemoteMouseTimePort> mouse = mouse_;
    try {
        if (use_) {
            const Use use = use_;
            const bool inUse = co_await use();
            if (!self)
                co_return;
            if (!inUse) {
                blocked.set(false);
                co_return;
            }
        }
        const double entered = double(QDateTime::currentMSecsSinceEpoch());
        co_await mouse->mainCheckMouseTime();
        co_await QCoro::sleepFor(std::chrono::milliseconds(120));
        const double mouseTime = co_await mouse->mainGetMouseTime();
        if (!self)
            co_return;
        if (const auto b = decide(entered, mouseTime))
            blocked.set(*b);
    } catch (const std::exception& e) {
        qDebug() << "remote block check failed:" << e.what();
    }
}
