#pragma once

#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class ModelTimers;

// The queue of overwrite questions: a 100 ms timer starts a pass that
// answers the queued questions one at a time (a question arriving meanwhile
// joins the same pass), with the timer stopped so passes never overlap. A
// choice remembered in a pass holds until the queue runs empty.
class FileDialogEventLoop {
public:
    static constexpr int tickMs = 100;

    // One question with the pass's remembered choice copied in.
    struct Event {
        QVariantMap data;
        std::optional<bool> overrideConfirm;
        bool skip = false;
    };
    // Answers one question; the loop catches what it throws.
    using Handler = std::function<QCoro::Task<>(Event)>;

    FileDialogEventLoop(std::shared_ptr<ModelTimers> timers, Handler handler);
    ~FileDialogEventLoop();

    void pushEvent(QVariantMap data) { events_.push_back(std::move(data)); }
    // Starts the timer; a second call while running or in a pass starts
    // nothing more.
    void onReady();
    void close();

    bool isRunning() const { return timerId_ != 0; }
    bool inPass() const { return inPass_; }
    int queued() const { return int(events_.size()); }

    // The remembered choice of the current pass.
    std::optional<bool> overrideConfirm;
    bool skip = false;

private:
    void startTimer();
    QCoro::Task<> pass();

    std::shared_ptr<ModelTimers> timers_;
    Handler handler_;
    std::deque<QVariantMap> events_;
    int timerId_ = 0;
    bool inPass_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
