#pragma once

#include "menu_config.h"
#include "menu_text_style.h"
#include "observable.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// One entry of the program's popup menu; it builds the popup items that
// stand for it.
class MenuEntryBase {
public:
    explicit MenuEntryBase(bool dismissOnClicked = false, std::function<void()> dismissCallback = {},
                           std::shared_ptr<rx::RxBool> enabled = nullptr);
    virtual ~MenuEntryBase() = default;

    // Parentless widgets: PopupMenuItem or PopupMenuDivider; the menu takes them.
    virtual std::vector<QWidget*> build(QWidget* context, const MenuConfig& config) = 0;

    static MenuTextStyle enabledStyle(const QWidget* context);
    static MenuTextStyle disabledStyle();

    bool dismissOnClicked;
    std::function<void()> dismissCallback;
    // Missing until the first build makes it true.
    std::shared_ptr<rx::RxBool> enabled;

protected:
    void ensureEnabled();
};
