/*
 * Builds the "New Connection" add button, whose tap asks the window manager to raise the main
 * window.
 */
#include "add_button.h"

#include "kit_vocabulary.h"
#include "windows_runtime.h"

AddButton::AddButton(QWidget* parent) :
    ActionIcon(
        QStringLiteral("New Connection"), TabbarGlyph::add,
        [] { briskoWinManager().call(WindowType::Main, kit::call::mainWindowOnTop, QString()); },
        false, 12, 27, parent)
{
}
