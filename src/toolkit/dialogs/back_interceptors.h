#pragma once

#include <QString>

#include <functional>
#include <vector>

// The window's back-navigation interceptors by name; the latest one added
// sees a back request first.
class BackInterceptors {
public:
    // A handler answers true when it consumed the request.
    void add(const QString& name, std::function<bool()> handler);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    // True when an interceptor consumed the request.
    bool dispatch();

private:
    std::vector<std::pair<QString, std::function<bool()>>> entries_;
};

// The instance's interceptors, kept in its registry.
BackInterceptors& backInterceptors();
