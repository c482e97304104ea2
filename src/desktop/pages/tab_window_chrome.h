#pragma once

class DesktopTab;
class QString;
class QWidget;

// What the session windows' tab pages share: the tab bar's tail, the frame
// of resize edges around the tab bar, and the window calls made without
// waiting (title, close), whose failure is only worth a debug line.
namespace tab_window_chrome {

// The tail of the tab bar: the add button, 10 from the last tab.
QWidget* addButtonTail();
// The tab bar inside the window's resize edges, or bare in the compatible
// UI mode, where the system frame resizes the window.
QWidget* framed(int windowId, DesktopTab* tab);
void setTitleLater(int windowId, const QString& title);
void closeLater(int windowId);

} // namespace tab_window_chrome
