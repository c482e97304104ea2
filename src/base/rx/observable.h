#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace rx {

// A value that tells its listeners when it changes. Listeners are called in
// the order they subscribed; one that unsubscribes (itself or another) while
// a notification runs is not called afterwards.
template <class T>
class Observable {
public:
    using Listener = std::function<void(const T&)>;

    Observable() = default;
    explicit Observable(T initial) :
        value_(std::move(initial)) { }
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return value_; }
    const T& operator()() const { return value_; }

    // Stores the value; listeners hear of it only when it differs.
    void set(T v)
    {
        if (v == value_)
            return;
        value_ = std::move(v);
        notify();
    }

    // Stores the value and notifies even when it did not change.
    void setAndNotify(T v)
    {
        value_ = std::move(v);
        notify();
    }

    // Lets a listener mutate the value in place, then notifies.
    template <class F>
    void update(F&& f)
    {
        f(value_);
        notify();
    }

    // Mutates the value in place without telling anyone, for a run of
    // changes that ends with one notify().
    template <class F>
    void updateQuietly(F&& f)
    {
        f(value_);
    }

    int listen(Listener l)
    {
        const int id = ++nextId_;
        listeners_.emplace(id, std::make_shared<Listener>(std::move(l)));
        return id;
    }

    void unlisten(int id) { listeners_.erase(id); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Tells every listener of the value as it stands. Nothing is copied:
    // listeners get a reference to the stored value. A listener that
    // changes the value starts a newer notification, which reaches
    // everyone; the older one stops there, so nobody hears a value after
    // it was replaced.
    void notify()
    {
        const unsigned round = ++round_;
        std::vector<int> ids;
        ids.reserve(listeners_.size());
        for (const auto& [id, _] : listeners_)
            ids.push_back(id);
        for (int id : ids) {
            if (round != round_)
                return;
            auto it = listeners_.find(id);
            if (it == listeners_.end())
                continue;
            // Held here: a listener may unsubscribe itself while it runs.
            const std::shared_ptr<Listener> cb = it->second;
            (*cb)(value_);
        }
    }

private:
    T value_ {};
    std::map<int, std::shared_ptr<Listener>> listeners_;
    int nextId_ = 0;
    unsigned round_ = 0;
};

// Subscription that ends when it goes out of scope.
template <class T>
class Subscription {
public:
    Subscription() = default;
    Subscription(Observable<T>& o, typename Observable<T>::Listener l) :
        obs_(&o), id_(o.listen(std::move(l))) { }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept
    {
        reset();
        obs_ = std::exchange(other.obs_, nullptr);
        id_ = std::exchange(other.id_, 0);
        return *this;
    }
    ~Subscription() { reset(); }
    void reset()
    {
        if (obs_)
            obs_->unlisten(id_);
        obs_ = nullptr;
        id_ = 0;
    }

private:
    Observable<T>* obs_ = nullptr;
    int id_ = 0;
};

using RxBool = Observable<bool>;
using RxInt = Observable<int>;
using RxDouble = Observable<double>;

} // namespace rx
