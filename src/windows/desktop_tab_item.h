#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "observable.h"
#include "tabbar_theme.h"

class QLabel;
class QToolButton;

// One tab of the strip: icon and label (or a built content), a close button
// shown while hovered on closable tabs, and the divider to its right.
class DesktopTabItem : public QWidget {
    Q_OBJECT
public:
    struct Config {
        int index = 0;
        QString key;
        std::shared_ptr<rx::Observable<QString>> label;
        QString selectedIcon;
        QString unselectedIcon;
        bool closable = false;
        int selected = 0;
        std::function<void()> onClose;
        std::function<void()> onTap;
        std::function<QWidget*(const QString& key, QWidget* icon, QWidget* label)> tabBuilder;
        double maxLabelWidth = 200;
        QColor selectedBackground;
        std::optional<QColor> selectedBorder;
        bool dividerHidden = false;
        TabbarTheme theme = TabbarTheme::standard();
    };

    explicit DesktopTabItem(Config config, QWidget* parent = nullptr);

    const QString& key() const { return c_.key; }
    // The tab's place in the strip changed: its index, the selected index
    // and whether its divider shows. The item keeps its widgets.
    void setPlacement(int index, int selected, bool dividerHidden);
    int index() const { return c_.index; }
    bool isSelected() const { return c_.index == c_.selected; }
    bool closeButtonShown() const;
    // Null on a tab that cannot be closed.
    QToolButton* closeButton() const { return close_; }
    // What the tab builder made, or null.
    QWidget* content() const { return content_; }
    // Shows another label, in place of the one it was made with.
    void setLabel(const QString& label);
    QWidget* divider() const { return divider_; }
    QString labelText() const;
    // What the strip made the item from; it keeps the item while this stays.
    struct Source {
        QString label;
        QString selectedIcon;
        QString unselectedIcon;
        bool closable = false;
        bool operator==(const Source& o) const { return closable == o.closable && label == o.label && selectedIcon == o.selectedIcon && unselectedIcon == o.unselectedIcon; }
        bool operator!=(const Source& o) const { return !(*this == o); }
    };
    const Source& source() const { return source_; }
    void setSource(Source source) { source_ = std::move(source); }

protected:
    void enterEvent(QEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void applySelection();

    Config c_;
    QLabel* iconView_ = nullptr;
    QLabel* labelView_ = nullptr;
    QToolButton* close_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* divider_ = nullptr;
    bool hover_ = false;
    Source source_;
    rx::Subscription<QString> labelSub_;
};

// A Material-like icon by its name ("home", "desktop_windows", ...).
QIcon tabIcon(const QString& name, bool selected);
