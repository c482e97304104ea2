#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

// Management of the instance's own window (main window, connection
// manager, installer): what the start-up sequences and the tray do with it.
// The window is the instance's application view; calls made before it
// exists are ignored.
class WindowManager {
public:
    static WindowManager& instance();

    void attach(QWidget* window);
    QWidget* window() const { return window_; }
    bool ensureInitialized() const { return true; }

    // With closing prevented a close request runs the close handling
    // instead (the main window hides).
    void setPreventClose(bool prevent) { preventClose_ = prevent; }
    bool isPreventClose() const { return preventClose_; }
    std::function<void()> onCloseRequest;

    void show();
    void hide();
    void focus();
    void minimize();
    void restore();
    bool isMinimized() const;
    bool isVisible() const;
    void close();
    void center();
    void setTitle(const QString& title);
    void setOpacity(double opacity);
    double opacity() const;
    void setResizable(bool resizable);
    void setSkipTaskbar(bool skip);
    void setFixedLogicalSize(QSize size);
    void setSize(QSize size);
    // Places the window at size in the top-right corner of its screen.
    void alignTopRight(QSize size);

private:
    QPointer<QWidget> window_;
    bool preventClose_ = false;
};

inline WindowManager& windowManager()
{
    return WindowManager::instance();
}
