#pragma once

#include <QWidget>

// The About section: the picture, the product's name and version and the
// rights line, centred.
class AboutUsPanel : public QWidget {
    Q_OBJECT
public:
    explicit AboutUsPanel(QWidget* parent = nullptr);
};
