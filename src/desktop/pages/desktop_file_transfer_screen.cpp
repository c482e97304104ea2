/*
 * Root widget of a file-transfer window: builds a FileManagerTabPage from the window's arguments
 * and lays it out to fill the widget edge to edge.
 */
#include "desktop_file_transfer_screen.h"

#include "file_manager_tab_page.h"

#include <QVBoxLayout>

DesktopFileTransferScreen::DesktopFileTransferScreen(QVariantMap arguments, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("DesktopFileTransferScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    tabPage_ = new FileManagerTabPage(arguments_);
    l->addWidget(tabPage_);
}
