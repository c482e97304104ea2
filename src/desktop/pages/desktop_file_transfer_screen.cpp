#include "desktop_file_transfer_screen.h"

DesktopFileTransferScreen::DesktopFileTransferScreen(QVariantMap arguments, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopFileTransferScreen"));
}
