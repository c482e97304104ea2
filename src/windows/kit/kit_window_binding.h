#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The native window of this instance as the kit drives it: the control
// methods of multiWindowChannel act on it, and its window events go to the
// instance's listeners. A window can be controlled before the instance has
// built its view: title, title bar, close prevention, visibility and the
// frame and centring are kept and applied once the widget is attached.
class KitWindowBinding : public QObject {
    Q_OBJECT
public:
    explicit KitWindowBinding(QObject* parent = nullptr);

    void attach(QWidget* window);
    QWidget* window() const { return window_; }

    // Runs one control method ("show", "getFrame", ...). Unknown methods and
    // bad arguments throw KitError.
    QVariant apply(const QString& method, const QVariant& arguments);

    bool preventClose() const { return preventClose_; }
    bool titleBarShown() const { return titleBarShown_.value_or(true); }
    // The title bar the kit asked for, none before it asked: a window is
    // best made with it (see applyTitleBar).
    std::optional<bool> titleBarAsked() const { return titleBarShown_; }

    // Called with each window event name ("close", "focus", "resized", ...).
    std::function<void(const QString&)> onEvent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTitleBar();
    void emitEvent(const QString& name);

    QPointer<QWidget> window_;
    bool preventClose_ = false;
    std::optional<bool> titleBarShown_;
    bool wantVisible_ = false;
    bool allowClose_ = false;
    QString title_;
    bool hasTitle_ = false;
    std::vector<std::pair<QString, QVariant>> deferredPlacement_;
    QTimer resizedTimer_;
    QTimer movedTimer_;
};
