/*
 * Recording subclasses of the models and ports a session hands its events to, each holding the
 * same CallLog so one list shows the order of calls across owners. Overridden methods append their
 * line and return a fixed or field-set answer; methods not overridden keep the base class
 * behaviour. FixedView instead reports constant window metrics for canvas tests.
 */
#pragma once

#include "ab_model.h"
#include "canvas_view_port.h"
#include "custom_cursor_port.h"
#include "elevation_model.h"
#include "plugin_event_port.h"
#include "quality_monitor_model.h"
#include "session_dialogs.h"
#include "session_shell_port.h"

#include <QStringList>

#include <memory>
#include <optional>

// Recording stand-ins for the owners a session's events go to; every call
// lands in one shared list as "owner.method" or "owner.method value".
using CallLog = std::shared_ptr<QStringList>;

// Reads the "k" entry as the event's label for the log; an event without one logs an empty key,
// since an invalid QVariant converts to an empty string.
inline QString firstKey(const EventMap& e)
{
    return e.value(QStringLiteral("k")).toString();
}

class RecordingQuality : public QualityMonitorModel {
public:
    explicit RecordingQuality(CallLog log) :
        log_(std::move(log)) { }
    void updateQualityStatus(const EventMap& e) override { log_->append("quality.updateQualityStatus " + firstKey(e)); }
    CallLog log_;
};

class RecordingElevation : public ElevationModel {
public:
    explicit RecordingElevation(CallLog log) :
        log_(std::move(log)) { }
    void onPortableServiceRunning(const EventMap& e) override { log_->append("elevation.onPortableServiceRunning " + firstKey(e)); }
    CallLog log_;
};

class RecordingAb : public AbModel {
public:
    // changes fixes what changePassword reports, so one test can take the path where the password
    // changed and another the path where it did not.
    RecordingAb(CallLog log, bool changes) :
        log_(std::move(log)), changes_(changes) { }
    bool changePassword(const QString& id, const QString& password) override
    {
        log_->append("ab.changePassword " + id + " " + password);
        return changes_;
    }
    QCoro::Task<bool> pushAb(bool toastIfFail, bool toastIfSucc) override
    {
        log_->append(QStringLiteral("ab.pushAb %1 %2").arg(toastIfFail).arg(toastIfSucc));
        // Always resolves to true, so code awaiting the push sees success every time.
        co_return true;
    }
    CallLog log_;
    bool changes_;
};

class RecordingPlugins : public PluginEventPort {
public:
    explicit RecordingPlugins(CallLog log) :
        log_(std::move(log)) { }
    void handleEvent(const EventMap& e) override { log_->append("plugins.handleEvent " + firstKey(e)); }
    void handlePluginEvent(const EventMap& e, MsgBox) override { log_->append("plugins.handlePluginEvent " + firstKey(e)); }
    void handleReloading(const EventMap& e) override { log_->append("plugins.handleReloading " + firstKey(e)); }
    void handleOption(const EventMap& e) override { log_->append("plugins.handleOption " + firstKey(e)); }
    CallLog log_;
};

class RecordingShell : public SessionShellPort {
public:
    explicit RecordingShell(CallLog log) :
        log_(std::move(log)) { }
    // Answers without logging, so querying the window kind leaves no trace in the list.
    bool isMainWindow() const override { return mainWindow; }
    bool handleUriLink(const QString& uri) override
    {
        log_->append("shell.handleUriLink " + uri);
        return handlesLinks;
    }
    QCoro::Task<> closeAllWindows() override
    {
        log_->append("shell.closeAllWindows");
        co_return;
    }
    void windowOnTop() override { log_->append("shell.windowOnTop"); }
    void closeConnection(const QString& id) override { log_->append("shell.closeConnection " + id); }
    QCoro::Task<std::optional<QString>> invokeWindowMethod(int windowId, QString method, QString argument) override
    {
        log_->append(QStringLiteral("shell.invokeWindowMethod %1 %2 %3").arg(windowId).arg(method, argument));
        co_return windowAnswer;
    }
    // Public and true by default; a test flips them to make the session see a secondary window or
    // an unhandled link.
    bool mainWindow = true;
    bool handlesLinks = true;
    // Empty by default, so invokeWindowMethod yields no answer unless a test sets one.
    std::optional<QString> windowAnswer;
    CallLog log_;
};

class RecordingDialogs : public SessionDialogs {
public:
    explicit RecordingDialogs(CallLog log) :
        log_(std::move(log)) { }
    void dismissByTag(const QString& tag) override { log_->append("dialogs.dismissByTag " + tag); }
    void dismissAll() override { log_->append("dialogs.dismissAll"); }
    CallLog log_;
};

class RecordingCursors : public CustomCursorPort {
public:
    explicit RecordingCursors(CallLog log) :
        log_(std::move(log)) { }
    // The image bytes and hotspot are dropped; only key and size are logged, e.g.
    // "cursors.register arrow 32x32".
    void registerCursor(const QString& key, const QByteArray&, int width, int height, double, double) override
    {
        log_->append(QStringLiteral("cursors.register %1 %2x%3").arg(key).arg(width).arg(height));
    }
    void deleteCursor(const QString& key) override { log_->append("cursors.delete " + key); }
    CallLog log_;
};

// A view of a fixed size, with the edges given.
class FixedView : public CanvasViewPort {
public:
    // Tab bar and border default to 0, so a view built from two arguments reports neither.
    FixedView(QSizeF size, double ratio, double tabBar = 0, double border = 0) :
        size_(size), ratio_(ratio), tabBar_(tabBar), border_(border) { }
    QSizeF windowSize() const override { return size_; }
    double devicePixelRatio() const override { return ratio_; }
    double tabBarHeight() const override { return tabBar_; }
    double windowBorderWidth() const override { return border_; }
    // Public, so a test can resize the window or change the ratio between layout passes without
    // building a new view.
    QSizeF size_;
    double ratio_;
    double tabBar_;
    double border_;
};
