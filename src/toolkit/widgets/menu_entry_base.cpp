/*
 * Holds the state shared by menu entries and the text styles they build with.
 */
#include "menu_entry_base.h"

#include <QApplication>
#include <QPalette>

MenuEntryBase::MenuEntryBase(bool dismiss, std::function<void()> callback, std::shared_ptr<rx::RxBool> on) :
    dismissOnClicked(dismiss), dismissCallback(std::move(callback)), enabled(std::move(on))
{
}

void MenuEntryBase::ensureEnabled()
{
    // Subclasses call this in build(), so an entry given no flag counts as enabled.
    if (!enabled)
        enabled = std::make_shared<rx::RxBool>(true);
}

MenuTextStyle MenuEntryBase::enabledStyle(const QWidget* context)
{
    // The colour of the theme's titles: its window text.
    const QPalette palette = context ? context->palette() : QApplication::palette();
    // Uses the context's palette when one is given, else the application's; 14 px, normal weight.
    return {palette.color(QPalette::Active, QPalette::WindowText), 14, QFont::Normal};
}

MenuTextStyle MenuEntryBase::disabledStyle()
{
    return {QColor(Qt::gray), 14, QFont::Normal};
}
