#pragma once

#include "menu_entry_button.h"
#include "observable.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

// The pressable face of a MenuEntryButton: a box of the config's width
// (its content's without one), exactly 20 high, whose content is built
// again in the other style whenever the entry's enabled flag changes.
// While disabled it leaves presses to the menu row under it.
class MenuEntryButtonView : public QWidget {
    Q_OBJECT
public:
    // onPressed gets the view, which the menu it closes may delete later.
    MenuEntryButtonView(MenuEntryButton::ChildBuilder childBuilder, std::shared_ptr<rx::RxBool> enabled, QMargins padding,
                        std::optional<double> boxWidth, MenuTextStyle enabledStyle, MenuTextStyle disabledStyle,
                        std::function<void(QWidget* self)> onPressed, QWidget* parent = nullptr);

    bool active() const { return enabled_ && enabled_->value(); }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void rebuild();

    MenuEntryButton::ChildBuilder childBuilder_;
    std::shared_ptr<rx::RxBool> enabled_;
    rx::Subscription<bool> subscription_;
    MenuTextStyle enabledStyle_;
    MenuTextStyle disabledStyle_;
    std::function<void(QWidget*)> onPressed_;
    QHBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    bool hover_ = false;
    bool pressed_ = false;
};
