#pragma once

// The remote-desktop window as the program shows it, for the tests that
// drive it with real X input on an X server of their own: the themed
// application window over the stand-in core's simulated peers, its tab
// page, the program's dialog port, and the lookups of what the user sees.
#include "../windows/fakes.h"
#include "app_window.h"
#include "bridge_core_bindings.h"
#include "connection_tab_page.h"
#include "custom_alert_dialog.h"
#include "desktop_remote_screen.h"
#include "desktop_tab_controller.h"
#include "dialog_port.h"
#include "ffi_remote_core_port.h"
#include "image_model.h"
#include "instance_context.h"
#include "platform_ffi_access.h"
#include "remote_window_handler.h"
#include "remote_window_support.h"
#include "shared_registry.h"
#include "state_global.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include "await_task.h"
#include "wait_until.h"
#include "x_input_focus.h"
#include "x_widget_clicks.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <utility>

namespace testing {

inline QJsonObject msgbox(const QString& type, const QString& title, const QString& text, bool retry = false)
{
    return {{"name", "msgbox"}, {"type", type}, {"title", title}, {"text", text}, {"link", ""}, {"hasRetry", retry ? "true" : "false"}};
}

inline bool click(QWidget* w)
{
    return w && xClick(w);
}

// The dialog the user sees in a widget, the one drawn on top.
inline CustomAlertDialog* shownDialog(QWidget* in)
{
    CustomAlertDialog* top = nullptr;
    for (CustomAlertDialog* d : in->findChildren<CustomAlertDialog*>())
        if (d->isVisible())
            top = d;
    return top;
}

inline QPushButton* buttonOf(QWidget* in, const QString& text)
{
    if (!in)
        return nullptr;
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// The line edit of a named field, the field itself or the edit inside it.
inline QLineEdit* editOf(QWidget* in, const char* name)
{
    auto* w = in ? in->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    if (!w)
        return nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    return w->findChild<QLineEdit*>();
}

// What the X server shows of the window, for a look at it (E2E_SHOTS).
inline void saveShot(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("E2E_SHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(window->winId()).save(dir + QLatin1Char('/') + name);
}

// A dialog that ends a connection closes the peer's tab; the window's own
// dialogs go over the window; the texts are the core's, as the program's.
class WindowDialogPort : public DialogPort {
public:
    QPointer<QWidget> overlay;
    QString translate(const QString& text) override { return ::translate(text); }
    void closeConnection(const std::optional<QString>& id) override { ::closeConnection(id); }
    QWidget* rootOverlay() override { return overlay; }
};

// The window of the program in remote-desktop instance 5 over the stand-in
// core; a test class derives from it and calls initCase, initWindow and
// cleanupWindow from its initTestCase, init and cleanup.
class RemoteWindowX11Fixture {
protected:
    // The size the multi-window manager gives a new session window.
    static QSize windowSize() { return {1280, 720}; }

    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;
    std::shared_ptr<RemoteCorePort> remoteCore_;
    std::shared_ptr<WindowDialogPort> port_;
    AppWindow* window_ = nullptr;
    DesktopRemoteScreen* screen_ = nullptr;

    void initCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        setInstanceContext({DesktopType::remote, WindowType::RemoteDesktop, 5, {}});
        qputenv("TESSARO_SIM_PROFILES", R"({"*":{"own_picture":true,"view_style":"adaptive"}})");
        await(platformFFI().init(QStringLiteral("remote"), 5));
        QVERIFY(platformFFI().ffiBind.isBound());
        remoteCore_ = std::make_shared<FfiRemoteCorePort>();
    }

    void initWindow()
    {
        configurePeers();
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
        port_ = std::make_shared<WindowDialogPort>();
        rx::SharedRegistry::instance().put<DialogPort>(port_);
        stateGlobal().setMaximized(false);
    }

    void cleanupWindow()
    {
        delete window_;
        window_ = nullptr;
        screen_ = nullptr;
        settle();
        rx::SharedRegistry::instance().remove<DialogPort>();
        // Peers as every test starts with, whatever a test asked for.
        configurePeers();
    }

    ConnectionTabPage& tabs() { return *screen_->tabPage(); }

    QStringList keys()
    {
        QStringList out;
        for (const TabInfo& t : tabs().tabController().state.value().tabs)
            out << t.key;
        return out;
    }

    static bool connected(RemotePage* p) { return p && p->ffi()->ffiModel->pi.received() && p->ffi()->imageModel->hasImage(); }

    bool focusWindow() { return focusXWindow(QString::number(window_->winId())); }

    // The remote-desktop window of the program with its first peer: the
    // themed application window at a new session window's size.
    void openWindow(const QString& peer, QSize size = windowSize())
    {
        window_ = new AppWindow(QStringLiteral("Vantiro"), nullptr, ThemeMode::light, false, std::nullopt, {});
        screen_ = new DesktopRemoteScreen({{"id", peer}, {"windowId", 5}}, remoteCore_, window_);
        window_->setHome(screen_);
        window_->resize(size);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_, 30000));
        port_->overlay = window_;
        QVERIFY(focusWindow());
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QVERIFY(spinUntil([&] { return window_->size() == size; }));
    }

    RemotePage* connectedPage(const QString& peer)
    {
        RemotePage* p = tabs().page(peer);
        if (!spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }))
            return nullptr;
        settle();
        return p;
    }

    // The window with two peers' tabs, both connected, the second one
    // shown; nulls if they are not.
    std::pair<RemotePage*, RemotePage*> openTwoTabs(const QString& first, const QString& second)
    {
        openWindow(first);
        if (QTest::currentTestFailed())
            return {};
        await(tabs().handler().handle("new_remote_desktop", json({{"id", second}}), 0));
        RemotePage* a = connectedPage(first);
        RemotePage* b = connectedPage(second);
        // The page view follows the selection a moment later.
        if (!a || !b || !spinUntil([&] { return b->isVisible() && !a->isVisible(); }))
            return {};
        return {a, b};
    }

    // The remote side's input is blocked; the user asks for elevation
    // with an administrator's account. The choice of that account, once
    // it shows; null if it does not.
    static QRadioButton* requestElevation(RemotePage* p)
    {
        const QString request = translate(QStringLiteral("Request Elevation"));
        if (!injectEvent(p, msgbox("on-uac", "Prompt", "Please wait for confirmation of UAC..."))
            || !spinUntil([&] { return buttonOf(p, request); }) || !click(buttonOf(p, request)))
            return nullptr;
        QRadioButton* logon = nullptr;
        if (!spinUntil([&] { return (logon = p->findChild<QRadioButton*>(QStringLiteral("logon"))) && logon->isVisible(); }))
            return nullptr;
        return logon;
    }

private:
    // Peers whose users keep still: a peer's own cursor moves would hold
    // the local pointer back over the picture.
    static void configurePeers()
    {
        STANDIN_HOOK(tessaro_test_connect_clock_manual)
        (0);
        STANDIN_HOOK(tessaro_test_sim_configure)
        (1, 64, 48, 30);
        STANDIN_HOOK(tessaro_test_sim_configure_input)
        (0, nullptr);
    }
};

} // namespace testing
