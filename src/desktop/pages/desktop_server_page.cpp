#include "desktop_server_page.h"

DesktopServerPage::DesktopServerPage(QVariantMap arguments, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopServerPage"));
}
