#pragma once

#include <QWidget>

#include "tabbar_theme.h"

#include <functional>

// Glyphs of the window and tab-bar buttons, by their code points in the
// program's "Tabbar" icon font.
enum class TabbarGlyph : int {
    minimize = 0xE609,
    maximize = 0xE606,
    restore = 0xE607,
    close = 0xE668,
    add = 0xE664,
};

// A square window or tab-bar button with a tooltip and a hover background.
class ActionIcon : public QWidget {
    Q_OBJECT
public:
    ActionIcon(const QString& message, TabbarGlyph glyph, std::function<void()> onTap, bool isClose = false,
               double iconSize = 12, double boxSize = 27, QWidget* parent = nullptr);

    void setGlyph(TabbarGlyph glyph);
    void setMessage(const QString& message);
    TabbarGlyph glyph() const { return glyph_; }
    bool hovered() const { return hover_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TabbarGlyph glyph_;
    std::function<void()> onTap_;
    bool isClose_;
    double iconSize_;
    TabbarTheme theme_ = TabbarTheme::standard();
    bool hover_ = false;
};
