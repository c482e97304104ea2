/*
 * Root widget of a port-forward window: makes a PortForwardTabPage from the window's arguments and
 * fills itself with it, margins zero.
 */
#include "desktop_port_forward_screen.h"

#include "port_forward_tab_page.h"

#include <QVBoxLayout>

DesktopPortForwardScreen::DesktopPortForwardScreen(QVariantMap arguments, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopPortForwardScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    tabPage_ = new PortForwardTabPage(arguments_);
    l->addWidget(tabPage_);
}
