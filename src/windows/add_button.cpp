#include "add_button.h"

#include "windows_runtime.h"

AddButton::AddButton(QWidget* parent)
    : ActionIcon(QStringLiteral("New Connection"), TabbarGlyph::add,
                 [] { briskoWinManager().call(WindowType::Main, QStringLiteral("main_window_on_top"), QString()); },
                 false, 12, 27, parent)
{
}
