#pragma once

#include "observable.h"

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
    // The tap of the entry with this title, as last registered.
    std::function<void()> tapOf(const QString& title) const;

    // Counts the registrations; a view that shows the entries listens.
    rx::RxInt changes {0};

private:
    QList<Entry> entries_;
};
