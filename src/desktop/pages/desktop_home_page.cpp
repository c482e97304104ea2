#include "desktop_home_page.h"

#include "desktop_multi_window.h"
#include "windows_runtime.h"

#include <QtDebug>

#include <QLabel>
#include <QVBoxLayout>

namespace {

QCoro::Task<QVariant> mainWindowMethods(MethodCall call, int fromWindowId)
{
    qDebug().noquote() << "main window call" << call.method << "from" << fromWindowId;
    const QVariant v = co_await briskoWinManager().handleMainWindowCall(call.method, call.arguments);
    co_return v;
}

} // namespace

DesktopHomePage::DesktopHomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DesktopHomePage"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Vantiro"), this);
    name->setAlignment(Qt::AlignCenter);
    QFont f = name->font();
    f.setPointSize(20);
    name->setFont(f);
    layout->addStretch();
    layout->addWidget(name);
    layout->addStretch();
    DesktopMultiWindow::setMethodHandler(mainWindowMethods);
    links_ = listenUniLinks(true);
}
