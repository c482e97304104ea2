#pragma once

#include "menu_entry_base.h"

#include <QMargins>

// An entry that runs proc when pressed while enabled. With dismissOnClicked
// the menu closes first and dismissCallback runs before proc.
class MenuEntryButton : public MenuEntryBase {
public:
    using ChildBuilder = std::function<QWidget*(const MenuTextStyle& style)>;

    MenuEntryButton(ChildBuilder childBuilder, std::function<void()> proc, QMargins padding = {}, bool dismissOnClicked = false,
                    std::function<void()> dismissCallback = {}, std::shared_ptr<rx::RxBool> enabled = nullptr);

    std::vector<QWidget*> build(QWidget* context, const MenuConfig& config) override;

    // The common child: the text in the entry's style, shown as plain text.
    static ChildBuilder text(const QString& text);

    ChildBuilder childBuilder;
    std::function<void()> proc;
    QMargins padding;
};
