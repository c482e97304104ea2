/*
 * Builds the parts that the session windows' tab pages share, and sends title and close requests
 * to the window kit without waiting for them. Each request runs in a coroutine that starts at once
 * and is never awaited, and any exception it throws becomes a debug line. With no kit set, nothing
 * is sent.
 */
#include "tab_window_chrome.h"

#include "add_button.h"
#include "desktop_tab.h"
#include "state_global.h"
#include "sub_window_drag_to_resize_area.h"
#include "windows_runtime.h"

#include <QDebug>
#include <QHBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

namespace tab_window_chrome {

QWidget* addButtonTail()
{
    auto* tail = new QWidget;
    auto* l = new QHBoxLayout(tail);
    l->setContentsMargins(10, 0, 0, 0);
    l->addWidget(new AddButton);
    return tail;
}

QWidget* framed(int windowId, DesktopTab* tab)
{
    // The bare tab needs both a core and its compatible mode; with no core the tab is framed.
    if (windowServices().core && windowServices().core->useCompatibleUiMode())
        return tab;
    return new SubWindowDragToResizeArea(windowId, tab, stateGlobal().resizeEdgeSize.value());
}

void setTitleLater(int windowId, const QString& title)
{
    const auto kit = windowServices().kit;
    if (!kit)
        return;
    // The kit, id and title are taken by value, so the coroutine keeps its own copies across the
    // suspension after setTitleLater has returned.
    [](std::shared_ptr<WindowKitPort> kit, int wid, QString title) -> QCoro::Task<> {
        try {
            auto set = kit->setTitle(wid, title);
            co_await std::move(set);
        } catch (const std::exception& e) {
            qDebug().noquote() << "setTitle: " + QString::fromUtf8(e.what());
        }
    }(kit, windowId, title);
}

void closeLater(int windowId)
{
    const auto kit = windowServices().kit;
    if (!kit)
        return;
    [](std::shared_ptr<WindowKitPort> kit, int wid) -> QCoro::Task<> {
        try {
            auto close = kit->close(wid);
            co_await std::move(close);
        } catch (const std::exception& e) {
            qDebug().noquote() << "close window: " + QString::fromUtf8(e.what());
        }
    }(kit, windowId);
}

} // namespace tab_window_chrome
