#pragma once

#include "peer.h"

#include <QFrame>
#include <QPoint>

#include <functional>
#include <optional>

class QLabel;

// One row of the device list: the status image and the note name (or the
// ID). A primary click selects it; a right click (the secondary button
// alone) opens its menu where the pointer came up, without selecting.
class DeviceListItem : public QFrame {
    Q_OBJECT
public:
    DeviceListItem(const Peer& peer, bool selected, std::function<void()> onClick,
                   std::function<void(QPoint windowPos)> onPopUp, QWidget* parent = nullptr);

    const Peer& peer() const { return peer_; }
    bool selected() const { return selected_; }
    bool hovered() const { return hovered_; }
    const std::optional<QPoint>& popUpPosition() const { return popUpPosition_; }

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void refresh();

    Peer peer_;
    bool selected_;
    bool hovered_ = false;
    bool secondaryButtonDown_ = false;
    std::optional<QPoint> popUpPosition_;
    std::function<void()> onClick_;
    std::function<void(QPoint)> onPopUp_;
};
