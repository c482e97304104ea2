/*
 * Keeps named back handlers in insertion order and asks them newest first until one consumes the
 * request; the single list lives in the shared registry.
 */
#include "back_interceptors.h"

#include "shared_registry.h"

#include <algorithm>

BackInterceptors& backInterceptors()
{
    return *rx::SharedRegistry::instance().putIfAbsent<BackInterceptors>(QString(), [] { return new BackInterceptors; });
}

void BackInterceptors::add(const QString& name, std::function<bool()> handler)
{
    // Removing first keeps a re-added name unique and moves it to the newest place.
    remove(name);
    entries_.emplace_back(name, std::move(handler));
}

void BackInterceptors::remove(const QString& name)
{
    // Erase-remove drops every entry with that name.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; }),
                   entries_.end());
}

bool BackInterceptors::contains(const QString& name) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
}

bool BackInterceptors::dispatch()
{
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        auto handler = it->second; // it may remove itself
        if (handler())
            return true;
    }
    return false;
}
