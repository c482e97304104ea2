#include "install_page.h"

InstallPage::InstallPage(QVariantMap arguments, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("InstallPage"));
}
