#pragma once

#include "peer.h"

#include <QWidget>

#include <functional>

// The details dialog's content, 370 x 340: a header with "关闭" and the
// record's fields as they were when the dialog opened.
class DeviceDetailPanel : public QWidget {
    Q_OBJECT
public:
    DeviceDetailPanel(std::function<void()> close, const Peer& peer, QWidget* parent = nullptr);
};
