/*
 * Lays out the About section as one centred column: the picture at 96 pixels, the name in bold at
 * 18 pixels, the program version after a "V", and the rights line in small grey text.
 */
#include "about_us_panel.h"

#include "asset_pixmap.h"
#include "program_version.h"

#include <QLabel>
#include <QVBoxLayout>

AboutUsPanel::AboutUsPanel(QWidget* parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("AboutUsPanel"));
    auto* col = new QVBoxLayout(this);
    col->setSpacing(10);
    col->addStretch();
    auto* picture = new QLabel(this);
    picture->setPixmap(assetPixmap(QStringLiteral("about_us.png"), 96));
    col->addWidget(picture, 0, Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("Vantiro"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    QFont f = name->font();
    f.setBold(true);
    f.setPixelSize(18);
    name->setFont(f);
    col->addWidget(name, 0, Qt::AlignHCenter);
    auto* version = new QLabel(QStringLiteral("V") + programVersion(), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    col->addWidget(version, 0, Qt::AlignHCenter);
    auto* rights = new QLabel(QStringLiteral("Vantiro 版权所有，保留所有权利"), this);
    rights->setObjectName(QStringLiteral("aboutRights"));
    rights->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
    col->addWidget(rights, 0, Qt::AlignHCenter);
    // The stretch above weighs 1 and this one 2, so the column sits with a third of the spare
    // height above it and two thirds below.
    col->addStretch(2);
}
