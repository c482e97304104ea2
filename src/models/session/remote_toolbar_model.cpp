/*
 * Runs a remote page's toolbar auto-hide and answers the static rules of its buttons. When the
 * pointer enters the picture, a one-shot timer from ModelTimers restarts. When it fires, hideProc
 * clears the shared ToolbarState's show flag unless the toolbar is pinned or the pointer has left.
 * The timer id in timer_ is what ties a pending callback to this object.
 */
#include "remote_toolbar_model.h"

#include "model_timers.h"
#include "toolbar_state.h"

RemoteToolbarModel::RemoteToolbarModel(std::shared_ptr<ToolbarState> state, std::shared_ptr<ModelTimers> timers) :
    state_(std::move(state)), timers_(std::move(timers))
{
}

RemoteToolbarModel::~RemoteToolbarModel()
{
    // The callback captures this, so a running timer is stopped before the object goes.
    if (timer_ && timers_)
        timers_->stop(timer_);
}

void RemoteToolbarModel::onHover(bool overImage)
{
    if (overImage)
        triggerAutoHide();
    pointerOverImage_ = overImage;
}

void RemoteToolbarModel::triggerAutoHide()
{
    if (!timers_)
        return;
    // Stopping the earlier timer makes each entry restart the full 5000 ms instead of leaving a
    // second timer running.
    if (timer_)
        timers_->stop(timer_);
    timer_ = timers_->start(autoHideMs, false, [this] {
        // Cleared first, so neither the destructor nor the next trigger stops an id that has
        // already fired.
        timer_ = 0;
        hideProc();
    });
}

void RemoteToolbarModel::hideProc()
{
    if (!state_ || state_->pin())
        return;
    // The toolbar hides only if the pointer is still over the picture when the time ends.
    if (state_->show() && pointerOverImage_)
        state_->setShow(false);
}

RemoteToolbarModel::RecordButton RemoteToolbarModel::recordButton(bool recording, const QMap<QString, bool>& permissions,
                                                                  const std::optional<QString>& codecFormat)
{
    // A recording in progress keeps the button even when the permission is refused; {"recording":
    // false} while not recording gives absent.
    if (!recording && !permissions.value(QStringLiteral("recording"), true))
        return RecordButton::absent;
    if (codecFormat && *codecFormat == QLatin1String("AV1"))
        return RecordButton::hidden;
    return RecordButton::shown;
}

RemoteToolbarModel::MonitorMenu RemoteToolbarModel::monitorMenu(bool privacyMode, int displayCount,
                                                                const QString& showMonitorsToolbar)
{
    // One display or privacy mode gives no menu; otherwise "Y" gives buttons, and any other value,
    // empty included, gives the dropdown.
    if (privacyMode || displayCount <= 1)
        return MonitorMenu::none;
    return showMonitorsToolbar == QLatin1String("Y") ? MonitorMenu::buttons : MonitorMenu::dropdown;
}

QString RemoteToolbarModel::displayCountText(int currentDisplay, int displayCount)
{
    // currentDisplay counts from zero.
    return QString::number(currentDisplay + 1) + QLatin1Char('/') + QString::number(displayCount);
}

std::optional<QString> RemoteToolbarModel::nextViewStyle(const QString& current)
{
    // An empty style counts as original, so the first tap goes to adaptive.
    if (current.isEmpty() || current == QLatin1String("original"))
        return QStringLiteral("adaptive");
    if (current == QLatin1String("adaptive"))
        return QStringLiteral("original");
    return std::nullopt;
}

QString RemoteToolbarModel::recordFolder(const QString& option, const QString& defaultFolder)
{
    return option.isEmpty() ? defaultFolder : option;
}
