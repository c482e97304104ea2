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
    // Run after every rebuild with the window around the wrapper (its theme
    // is set again then).
    using Rebuilt = std::function<void(QWidget& window)>;

    explicit RefreshWrapper(std::function<QWidget*()> builder, Rebuilt onRebuilt = {}, QWidget* parent = nullptr);
    ~RefreshWrapper() override;

    // The wrapper of this instance's root view, when there is one: the one
    // inside the window the instance attached.
    static RefreshWrapper* current();

    void rebuild();
    QWidget* child() const { return child_; }

private:
    std::function<QWidget*()> builder_;
    Rebuilt onRebuilt_;
    QPointer<QWidget> child_;
};

void reloadCurrentWindow();
QCoro::Task<> reloadAllWindows();
