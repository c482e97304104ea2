#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// Wraps the root view of an instance so that the whole tree can be built
// again (after a language change, for one). The views are kept and rebuild
// their texts on QEvent::LanguageChange.
class RefreshWrapper : public QWidget {
    Q_OBJECT
public:
    explicit RefreshWrapper(std::function<QWidget*()> builder, QWidget* parent = nullptr);
    ~RefreshWrapper() override;

    // The wrapper of this instance's root view, when there is one: the one
    // inside the window the instance attached.
    static RefreshWrapper* current();

    void rebuild();
    QWidget* child() const { return child_; }

    // Run after every rebuild (the window's theme).
    void setOnRebuilt(std::function<void()> f) { onRebuilt_ = std::move(f); }

private:
    std::function<QWidget*()> builder_;
    std::function<void()> onRebuilt_;
    QPointer<QWidget> child_;
};

void reloadCurrentWindow();
QCoro::Task<> reloadAllWindows();
