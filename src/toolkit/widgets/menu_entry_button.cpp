/*
 * Turns a button entry into one PopupMenuItem wrapping a MenuEntryButtonView. The view gets the
 * entry's childBuilder, enabled flag, padding and box width. On press it may close the menu, then
 * runs proc.
 */
#include "menu_entry_button.h"

#include "menu_entry_button_view.h"
#include "popup_menu.h"
#include "popup_menu_item.h"

#include <QLabel>
#include <QPointer>

MenuEntryButton::MenuEntryButton(ChildBuilder builder, std::function<void()> run, QMargins pad, bool dismiss,
                                 std::function<void()> callback, std::shared_ptr<rx::RxBool> on) :
    MenuEntryBase(dismiss, std::move(callback), std::move(on)),
    childBuilder(std::move(builder)), proc(std::move(run)), padding(pad)
{
}

MenuEntryButton::ChildBuilder MenuEntryButton::text(const QString& text)
{
    return [text](const MenuTextStyle& style) -> QWidget* {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setFont(style.font(label->font()));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.color);
        label->setPalette(palette);
        return label;
    };
}

std::vector<QWidget*> MenuEntryButton::build(QWidget* context, const MenuConfig& config)
{
    ensureEnabled();
    // Copied so the press handler holds its own values instead of referring back to this entry.
    const bool dismiss = dismissOnClicked;
    const auto callback = dismissCallback;
    const auto run = proc;
    auto* view = new MenuEntryButtonView(
        childBuilder, enabled, padding, config.boxWidth, enabledStyle(context), disabledStyle(), [dismiss, callback, run](QWidget* self) {
            if (dismiss) {
                PopupMenu* menu = PopupMenu::of(self);
                // When nobody handles dismissal, dismissCallback is skipped, but proc still runs.
                if (menu && menu->canDismiss()) {
                    menu->dismiss();
                    if (callback)
                        callback();
                }
            }
            if (run)
                run();
        });
    // A 20-high row with no padding, enabled; a press the view ignores reaches this row, which
    // closes the menu.
    return {new PopupMenuItem(view, 20, {}, true)};
}
