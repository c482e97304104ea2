#pragma once

#include <QString>

#include <map>
#include <memory>
#include <typeindex>
#include <utility>

namespace rx {

// The window instance's registry of shared objects, found by type and tag.
// Each instance is its own process, so one registry per process is one per
// instance. Objects live as long as they are registered or held elsewhere.
class SharedRegistry {
public:
    static SharedRegistry& instance();

    // Registers obj under (T, tag), replacing what was there; returns obj.
    template <class T>
    std::shared_ptr<T> put(std::shared_ptr<T> obj, const QString& tag = {})
    {
        entries_[{std::type_index(typeid(T)), tag}] = obj;
        return obj;
    }

    // The object registered under (T, tag), or null when there is none.
    template <class T>
    std::shared_ptr<T> find(const QString& tag = {}) const
    {
        auto it = entries_.find({std::type_index(typeid(T)), tag});
        if (it == entries_.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    template <class T>
    bool isRegistered(const QString& tag = {}) const
    {
        return entries_.count({std::type_index(typeid(T)), tag}) != 0;
    }

    // Returns the registered object, or registers the one make() gives.
    template <class T, class Make>
    std::shared_ptr<T> putIfAbsent(const QString& tag, Make&& make)
    {
        if (auto existing = find<T>(tag))
            return existing;
        return put<T>(std::shared_ptr<T>(make()), tag);
    }

    template <class T>
    bool remove(const QString& tag = {})
    {
        return entries_.erase({std::type_index(typeid(T)), tag}) != 0;
    }

    // Releases everything. What goes may look the registry up as it goes
    // (and find nothing): the entries are taken out first.
    void clear()
    {
        auto gone = std::exchange(entries_, {});
        gone.clear();
    }

private:
    using Key = std::pair<std::type_index, QString>;
    std::map<Key, std::shared_ptr<void>> entries_;
};

} // namespace rx
