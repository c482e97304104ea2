/*
 * Saves and restores a window's last frame as a LastWindowPosition record in the local UI options,
 * keyed by the window type's name. save reads the frame from the main window port, or for a
 * sub-window from the kit by window id. When the window is maximised, save keeps the stored normal
 * frame, and for a remote-desktop window it also copies the record to each peer the window lists.
 * restore prefers a peer's own record for a remote-desktop window and otherwise uses the local
 * one, fits size and offset to the screens, then applies them. Both do nothing without s_.core.
 */
#include "window_positions.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <exception>

#include "error_text.h"
#include "kit_vocabulary.h"
#include "state_global.h"

namespace {

// Used only to build log text.
QString num(double v)
{
    return QString::number(v);
}

// An absent value is logged as null, the same way save logs a missing window id.
QString optNum(const std::optional<double>& v)
{
    return v ? num(*v) : QStringLiteral("null");
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

const QString kSubWindowIdError = QStringLiteral("Error: windowId cannot be null when saving positions for sub window");

} // namespace

// Each early return leaves the stored record untouched: a sub-window without an id, no core, no
// kit, a failing kit call, or an unsavable position.
QCoro::Task<> WindowPositions::save(WindowType type, std::optional<int> windowId)
{
    if (type != WindowType::Main && !windowId) {
        qDebug().noquote() << kSubWindowIdError;
        co_return;
    }
    if (!s_.core)
        co_return;
    // Fullscreen comes from StateGlobal rather than from the window, and is false when there is no
    // state.
    const bool isFullscreen = s_.state ? s_.state->fullscreen() : false;
    bool isMaximized = false;
    QPointF position;
    QSizeF size;
    if (type != WindowType::Main) {
        if (!s_.kit)
            co_return;
        QRectF frame;
        // A throw from either kit call, which the log attributes to a hidden window, skips the
        // save entirely.
        try {
            isMaximized = co_await s_.kit->isMaximized(*windowId);
            frame = co_await s_.kit->getFrame(*windowId);
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Failed to get frame of window %1, it may be hidden").arg(*windowId);
            co_return;
        }
        position = frame.topLeft();
        size = frame.size();
    } else {
        if (!s_.mainWindow)
            co_return;
        isMaximized = s_.mainWindow->isMaximized();
        const QRectF frame = s_.mainWindow->frame();
        position = frame.topLeft();
        size = frame.size();
    }

    const QString key = windowPositionKey(windowTypeName(type));
    if (isMaximized) {
        // A maximised window keeps its last normal frame in the record.
        if (auto stored = LastWindowPosition::loadFromString(s_.core->getLocalUiOption(key))) {
            // Each field falls back to the live value when the stored record lacks it. For
            // example, a stored width of 800 with no offsets keeps the live x and y but saves
            // width 800.
            position = QPointF(stored->offsetWidth.value_or(position.x()), stored->offsetHeight.value_or(position.y()));
            size = QSizeF(stored->width.value_or(size.width()), stored->height.value_or(size.height()));
        }
    }
    // Checked after the maximised substitution, so it is the position that would actually be
    // written that gets validated.
    if (!isSavableWindowPosition(position)) {
        qDebug().noquote() << QStringLiteral("Invalid position: Offset(%1, %2), ignore saving position")
                                  .arg(num(position.x()), num(position.y()));
        co_return;
    }

    LastWindowPosition record;
    record.width = size.width();
    record.height = size.height();
    record.offsetWidth = position.x();
    record.offsetHeight = position.y();
    record.isMaximized = isMaximized;
    record.isFullscreen = isFullscreen;
    qDebug().noquote() << QStringLiteral("Saving frame: %1: %2/%3, offset:%4/%5, isMaximized:%6, isFullscreen:%7")
                              .arg(windowId ? QString::number(*windowId) : QStringLiteral("null"), num(size.width()),
                                   num(size.height()), num(position.x()), num(position.y()), boolText(isMaximized),
                                   boolText(isFullscreen));
    // The local record is written before the peer list is asked for, so a failure below still
    // leaves it saved.
    co_await s_.core->setLocalUiOption(key, record.toString());

    if (type == WindowType::RemoteDesktop && windowId && s_.kit) {
        QVariant answer;
        try {
            answer = co_await s_.kit->invokeMethod(*windowId, kit::call::getRemoteList, QVariant());
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Failed to get the remote list of window %1: %2")
                                      .arg(*windowId)
                                      .arg(errorText(std::current_exception()));
            co_return;
        }
        if (answer.isNull() || !answer.isValid())
            co_return;
        // The answer is a comma-separated peer id list with empty entries dropped: "a,,b" gives
        // two peers.
        const QStringList peers = answer.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& peerId : peers) {
            LastWindowPosition peerRecord = record;
            // When maximised, each peer keeps the fields of its own stored normal frame where they
            // are set and takes this record's otherwise. When not maximised, the record is copied
            // as it is.
            if (isMaximized) {
                const auto stored = LastWindowPosition::loadFromString(s_.core->mainGetPeerUiOptionSync(peerId, key))
                                        .value_or(LastWindowPosition {});
                peerRecord.width = stored.width ? stored.width : record.width;
                peerRecord.height = stored.height ? stored.height : record.height;
                peerRecord.offsetWidth = stored.offsetWidth ? stored.offsetWidth : record.offsetWidth;
                peerRecord.offsetHeight = stored.offsetHeight ? stored.offsetHeight : record.offsetHeight;
            }
            s_.core->mainSetPeerUiOptionSync(peerId, key, peerRecord.toString());
        }
    }
}

// Answers true only when the main window was placed; the sub-window path always answers false.
QCoro::Task<bool> WindowPositions::restore(WindowType type, std::optional<int> windowId, std::optional<QString> peerId)
{
    if (!s_.core)
        co_return false;
    // A non-empty result here skips restoring altogether.
    if (!s_.core->mainGetEnv().isEmpty())
        co_return false;
    if (type != WindowType::Main && !windowId) {
        qDebug().noquote() << kSubWindowIdError;
        co_return false;
    }
    const QString key = windowPositionKey(windowTypeName(type));
    std::optional<QString> text;
    bool peerOwn = false;
    // A main instance reads the peer's option synchronously, while others await a session call
    // whose failure is only logged and falls back to the local record.
    if (type == WindowType::RemoteDesktop && windowId && peerId) {
        if (s_.instance().isMain()) {
            text = s_.core->mainGetPeerUiOptionSync(*peerId, key);
        } else {
            try {
                text = co_await s_.core->sessionGetUiOptionByPeerId(*peerId, key);
            } catch (...) {
                qDebug().noquote() << "Failed to read the peer's window position: " + errorText(std::current_exception());
            }
        }
        // Once peer text is found, the local record is not read, even if that text does not parse.
        peerOwn = text.has_value();
    }
    if (!text) {
        text = s_.core->getLocalUiOption(key);
        peerOwn = false;
    }
    auto record = LastWindowPosition::loadFromString(*text);
    if (!record) {
        qDebug().noquote() << "no window position saved, ignoring position restoration";
        co_return false;
    }
    // Cascades windows by id: window 3 with offsets 100/50 opens at 160/110. Only a local record
    // is shifted.
    if (type == WindowType::RemoteDesktop && windowId && !peerOwn) {
        // Windows opened one after another would otherwise stack exactly.
        if (record->offsetWidth)
            *record->offsetWidth += 20.0 * *windowId;
        if (record->offsetHeight)
            *record->offsetHeight += 20.0 * *windowId;
    }
    // With no main window port the screen list is empty when the offset is adjusted.
    const QSizeF size = adjustRestoreMainWindowSize(record->width, record->height);
    QList<QRectF> screens;
    if (s_.mainWindow)
        screens = s_.mainWindow->screenFrames();
    const auto pos = adjustRestoreMainWindowOffset(record->offsetWidth, record->offsetHeight, size.width(), screens);
    qDebug().noquote() << QStringLiteral("restore lpos: %1/%2, offset:%3/%4")
                              .arg(num(size.width()), num(size.height()),
                                   optNum(pos ? std::optional<double>(pos->x()) : std::nullopt),
                                   optNum(pos ? std::optional<double>(pos->y()) : std::nullopt));

    if (type == WindowType::Main) {
        if (!s_.mainWindow)
            co_return false;
        // With no usable offset the window is centred instead.
        auto place = [&] {
            if (pos)
                s_.mainWindow->setPosition(*pos);
            else
                s_.mainWindow->center();
        };
        // A maximised main window is placed without setting its size, then maximised.
        if (record->isMaximized.value_or(false)) {
            place();
            s_.mainWindow->maximize();
        } else {
            s_.mainWindow->setSize(size);
            place();
        }
        co_return true;
    }

    if (!s_.kit)
        co_return false;
    const int id = *windowId;
    if (pos)
        co_await s_.kit->setFrame(id, QRectF(*pos, size));
    else
        co_await s_.kit->center(id);
    // Fullscreen wins over maximised. Either state is applied only after kStateDelayMs, on a
    // timer.
    if (record->isFullscreen.value_or(false)) {
        StateGlobal* state = s_.state;
        QTimer::singleShot(kStateDelayMs, [state] {
            if (state)
                state->setFullscreen(true);
        });
    } else if (record->isMaximized.value_or(false)) {
        // The kit is held weakly, so if it is gone when the timer fires nothing is maximised.
        std::weak_ptr<WindowKitPort> kit = s_.kit;
        QTimer::singleShot(kStateDelayMs, [kit, id] {
            if (auto k = kit.lock())
                k->maximize(id); // runs on its own; nobody waits for it
        });
    }
    co_return false;
}
