#pragma once

#include <QList>
#include <QString>

#include <functional>

// The titled entries plugins registered in this window instance, one per
// title (a second registration replaces the first), in the order first
// seen. The home page builds a row for each.
class PluginUiManager {
public:
    struct Entry {
        QString title;
        std::function<void()> onTap;
    };

    void registerEntry(const QString& title, std::function<void()> onTap);
    const QList<Entry>& entries() const { return entries_; }

private:
    QList<Entry> entries_;
};
