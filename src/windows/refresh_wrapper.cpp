/*
 * Rebuilds a window's views in place. The wrapper holds the root view made by its builder. A
 * rebuild sends LanguageChange to every view below the wrapper, then runs the after-rebuild hook.
 * reloadCurrentWindow finds this instance's wrapper; reloadAllWindows rebuilds it and then asks
 * each sub window to rebuild.
 */
#include "refresh_wrapper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QVBoxLayout>

#include "kit_vocabulary.h"
#include "state_global.h"
#include "window_manager.h"
#include "windows_runtime.h"

RefreshWrapper::RefreshWrapper(std::function<QWidget*(QWidget* parent)> builder, Rebuilt onRebuilt,
                               QWidget* parent) :
    QWidget(parent),
    builder_(std::move(builder)), onRebuilt_(std::move(onRebuilt))
{
    auto* l = new QVBoxLayout(this);
    // No margins, so the child fills the wrapper.
    l->setContentsMargins(0, 0, 0, 0);
    // The builder runs once, here; a missing builder or a null result leaves the wrapper empty.
    child_ = builder_ ? builder_(this) : nullptr;
    if (child_)
        l->addWidget(child_);
}

RefreshWrapper::~RefreshWrapper() = default;

RefreshWrapper* RefreshWrapper::current()
{
    // The root view wraps the window's whole tree, so the window the
    // instance attached holds it.
    QWidget* window = windowManager().window();
    if (!window)
        return nullptr;
    // The attached window may be the wrapper itself.
    if (auto* self = qobject_cast<RefreshWrapper*>(window))
        return self;
    // findChild searches the whole subtree and returns the first match.
    return window->findChild<RefreshWrapper*>();
}

void RefreshWrapper::rebuild()
{
    const int id = windowServices().instance().kitWindowId();
    qDebug().noquote() << QStringLiteral("=====Global State Rebuild (win-%1)=====")
                              .arg(id > 0 ? QString::number(id) : QStringLiteral("main"));
    // Every view below is told to build its texts again; the views and
    // their state (open sessions above all) stay.
    const auto views = findChildren<QWidget*>();
    for (QWidget* w : views) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
        w->update();
    }
    // window() is the top-level widget around the wrapper, or the wrapper itself when it is
    // top-level.
    if (onRebuilt_)
        onRebuilt_(*window());
    update();
}

void reloadCurrentWindow()
{
    RefreshWrapper* w = RefreshWrapper::current();
    if (!w) {
        qDebug().noquote() << "reloadCurrentWindow: the application view has no context yet";
        return;
    }
    w->rebuild();
}

QCoro::Task<> reloadAllWindows()
{
    reloadCurrentWindow();
    QList<int> ids;
    try {
        ids = co_await windowServices().kit->getAllSubWindowIds();
    } catch (...) {
        // When the sub windows cannot be listed, only the current window has been rebuilt.
        co_return;
    }
    for (int id : ids)
        windowServices().kit->invokeMethod(id, kit::call::rebuild, QVariant());
}
