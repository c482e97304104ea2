#pragma once

#include "ui_type.h"

#include <QList>
#include <QObject>

#include <memory>

// The controls one plugin offers at one location, in order.
class PluginModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QList<std::shared_ptr<UiType>>& uiList() const { return uiList_; }
    // Each descriptor replaces those of its key, or is appended.
    void add(const QList<std::shared_ptr<UiType>>& descriptors);

signals:
    void changed();

private:
    QList<std::shared_ptr<UiType>> uiList_;
};
