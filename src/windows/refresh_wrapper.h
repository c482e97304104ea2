#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// Wraps the root view of an instance so that the whole tree can be built
// again (after a language change, for one). The views are kept and rebuild
// their texts on QEvent::LanguageChange. The builder is handed the wrapper
// as the view's parent: a view made inside its window from the start is
// styled, polished and measured once, in the window's style.
class RefreshWrapper : public QWidget {
    Q_OBJECT
public:
    // Run after every rebuild with the window around the wrapper (its theme
    // is set again then).
    using Rebuilt = std::function<void(QWidget& window)>;

    explicit RefreshWrapper(std::function<QWidget*(QWidget* parent)> builder, Rebuilt onRebuilt = {},
                            QWidget* parent = nullptr);
    ~RefreshWrapper() override;

    // The wrapper of this instance's root view, when there is one: the one
    // inside the window the instance attached.
    static RefreshWrapper* current();

    void rebuild();
    QWidget* child() const { return child_; }

private:
    std::function<QWidget*(QWidget* parent)> builder_;
    Rebuilt onRebuilt_;
    QPointer<QWidget> child_;
};

void reloadCurrentWindow();
QCoro::Task<> reloadAllWindows();
