#include "desktop_remote_screen.h"

DesktopRemoteScreen::DesktopRemoteScreen(QVariantMap arguments, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopRemoteScreen"));
}
