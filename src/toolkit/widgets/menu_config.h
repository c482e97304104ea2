#pragma once

#include <QColor>

#include <optional>

// The measures of one popup menu's entries: the tab menu of a remote window
// uses {20, 12, none, 0xFF2C8CFF}, the file manager {20, 3, its own width,
// 0xFF0071FF}.
struct MenuConfig {
    double height = 20;
    double dividerHeight = 12;
    // Every button entry is this wide; none lets each take its content's width.
    std::optional<double> boxWidth;
    QColor commonColor = QColor::fromRgba(0xFF2C8CFF);

    static MenuConfig tabMenu() { return {20, 12, std::nullopt, QColor::fromRgba(0xFF2C8CFF)}; }
    static MenuConfig fileManager(double boxWidth) { return {20, 3, boxWidth, QColor::fromRgba(0xFF0071FF)}; }
};
