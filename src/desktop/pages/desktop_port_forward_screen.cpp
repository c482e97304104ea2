#include "desktop_port_forward_screen.h"

DesktopPortForwardScreen::DesktopPortForwardScreen(QVariantMap arguments, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopPortForwardScreen"));
}
