/*
 * Builds the fixed 370 x 340 content of the device-details dialog: a header with a title and a
 * close button wired to the given callback, a divider, then one labelled, mouse-selectable line
 * per peer field. Each value is passed through outsideLine and taken when the panel is built.
 */
#include "device_detail_panel.h"

#include "outside_text.h"
#include "state_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Plain-text format keeps values from being read as rich text; the optional style is applied as a
// style sheet.
QLabel* text(const QString& t, const char* style = nullptr)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    if (style)
        l->setStyleSheet(QLatin1String(style));
    return l;
}

} // namespace

DeviceDetailPanel::DeviceDetailPanel(std::function<void()> close, const Peer& peer, QWidget* parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceDetailPanel"));
    setFixedSize(370, 340);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 12);
    header->addWidget(text(QStringLiteral("设备详情"), "font-size: 15px; font-weight: bold;"));
    header->addStretch();
    auto* closeLabel = text(QStringLiteral("关闭"), "color: #0070FF;");
    closeLabel->setAlignment(Qt::AlignCenter);
    auto* closeButton = new StateButton(48, 28, std::move(close), QString(), closeLabel);
    closeButton->setObjectName(QStringLiteral("detailCloseButton"));
    closeButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(closeButton);
    col->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    col->addWidget(divider);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 16);
    body->setSpacing(14);
    body->addWidget(text(QStringLiteral("当前设备"), "font-weight: bold;"));
    // As stored, shown as every text from outside is.
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("设备名"), outsideLine(peer.hostname)},
        {QStringLiteral("识别码"), outsideLine(peer.id)},
        {QStringLiteral("主机名"), outsideLine(peer.hostname)},
        {QStringLiteral("平   台"), outsideLine(peer.platform)},
        {QStringLiteral("备注名"), outsideLine(peer.alias)},
    };
    // n numbers the value labels in line order, detailValue0 to detailValue4, so each line can be
    // found by name.
    int n = 0;
    for (const auto& [label, value] : lines) {
        auto* row = new QHBoxLayout;
        auto* l = text(label, "color: #666666;");
        // The fixed label width lines the values up in one column.
        l->setFixedWidth(60);
        row->addWidget(l);
        auto* v = text(value);
        v->setObjectName(QStringLiteral("detailValue%1").arg(n++));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Stretch 1 gives the value the rest of the row.
        row->addWidget(v, 1);
        body->addLayout(row);
    }
    body->addStretch();
    col->addLayout(body);
}
