/*
 * Test doubles for the three window ports: a kit that manages sub-windows by id, a main window,
 * and a core that stores options. Each double appends a text line to its public `calls` list for
 * the requests it records. It answers from public tables and flags that a test fills beforehand,
 * and some requests throw when the test has marked them to fail. The kit's `subWindows` is shared
 * state: `createWindow` adds ids and `close` removes them. Its `maximized` map is written by
 * `maximize` and `unmaximize` and read back by `isMaximized`. None of the coroutines awaits
 * anything.
 */
#pragma once

#include <QHash>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "window_services.h"

// Records every kit request as one line; answers from its tables.
class FakeKit : public WindowKitPort {
public:
    // Recorded requests in call order, for tests to compare as a whole. For example,
    // `createWindow("x")` with `nextId` at 1 records "createWindow x -> 1".
    QStringList calls;
    // The id for the next `createWindow`; ids are never reused, even after `close`.
    int nextId = 1;
    // Ids that `getAllSubWindowIds` reports; a test may also seed it directly.
    QList<int> subWindows;
    // When set, `getAllSubWindowIds` still records its line before it throws.
    bool failSubWindowIds = false;
    QMap<int, QRectF> frames; // getFrame answers; missing ids fail
    // Read by `isMaximized`, which reports false for ids never maximized.
    QMap<int, bool> maximized;
    // Answer of invokeMethod per (window id, method); missing: null.
    std::function<QVariant(int, const QString&, const QVariant&)> answer;

    // Renders an argument for a call line. Invalid or null values become "null". A map becomes
    // "{k=v,...}" in QMap's sorted key order, so {b:2,a:1} gives "{a=1,b=2}". Anything else uses
    // `toString`.
    static QString argText(const QVariant& v)
    {
        if (v.isNull() || !v.isValid())
            return QStringLiteral("null");
        if (v.type() == QVariant::Map) {
            QStringList parts;
            const auto m = v.toMap();
            for (auto it = m.begin(); it != m.end(); ++it)
                parts << it.key() + "=" + it.value().toString();
            return "{" + parts.join(",") + "}";
        }
        return v.toString();
    }

    QCoro::Task<int> createWindow(QString arguments) override
    {
        // Post-increment, so the first window gets id 1 and the next one 2.
        const int id = nextId++;
        calls << QStringLiteral("createWindow %1 -> %2").arg(arguments).arg(id);
        subWindows << id;
        co_return id;
    }
    QCoro::Task<QList<int>> getAllSubWindowIds() override
    {
        calls << "getAllSubWindowIds";
        if (failSubWindowIds)
            throw std::runtime_error("channel gone");
        QList<int> copy = subWindows; // co_return of a member would move it out
        co_return copy;
    }
    QList<int> gone; // windows whose process has ended: calls fail at once
    QMap<int, QString> failing; // id -> the close request ("setPreventClose", "close") that fails
    QCoro::Task<QVariant> invokeMethod(int target, QString method, QVariant arguments) override
    {
        // For example, target 2, method "m" and no arguments record "invoke 2 m null", and this
        // line is written even when the call then throws.
        calls << QStringLiteral("invoke %1 %2 %3").arg(target).arg(method, argText(arguments));
        if (gone.contains(target))
            throw std::runtime_error("window gone");
        // With no `answer` set, every call yields an invalid QVariant.
        co_return answer ? answer(target, method, arguments) : QVariant();
    }
// Kit operations that only record "name id". The name is stringized, so `FAKE_KIT_OP(show)` called
// with 3 records "show 3".
#define FAKE_KIT_OP(name)                             \
    QCoro::Task<> name(int id) override               \
    {                                                 \
        calls << QStringLiteral(#name " %1").arg(id); \
        co_return;                                    \
    }
    FAKE_KIT_OP(show)
    FAKE_KIT_OP(hide)
    QCoro::Task<> close(int id) override
    {
        calls << QStringLiteral("close %1").arg(id);
        // `value` gives an empty string for ids not in `failing`, so only an explicit "close"
        // entry makes this throw; a "setPreventClose" entry does not.
        if (failing.value(id) == QLatin1String("close"))
            throw std::runtime_error("close failed");
        // Runs only after the failure check, so a failed close leaves the id listed.
        subWindows.removeAll(id); // gone from the kit's list, as the real one does
        co_return;
    }
    FAKE_KIT_OP(center)
    FAKE_KIT_OP(focus)
    FAKE_KIT_OP(minimize)
    QCoro::Task<> maximize(int id) override
    {
        calls << QStringLiteral("maximize %1").arg(id);
        maximized[id] = true;
        co_return;
    }
    QCoro::Task<> unmaximize(int id) override
    {
        calls << QStringLiteral("unmaximize %1").arg(id);
        maximized[id] = false;
        co_return;
    }
    FAKE_KIT_OP(startDragging)
#undef FAKE_KIT_OP
    QCoro::Task<bool> isMaximized(int id) override
    {
        calls << QStringLiteral("isMaximized %1").arg(id);
        co_return maximized.value(id, false);
    }
    QCoro::Task<> setFullscreen(int id, bool fs) override
    {
        calls << QStringLiteral("setFullscreen %1 %2").arg(id).arg(fs);
        co_return;
    }
    QCoro::Task<> setTitle(int id, QString title) override
    {
        calls << QStringLiteral("setTitle %1 %2").arg(id).arg(title);
        co_return;
    }
    QCoro::Task<> setPreventClose(int id, bool prevent) override
    {
        calls << QStringLiteral("setPreventClose %1 %2").arg(id).arg(prevent);
        // The line is recorded before the throw, so tests see the attempt.
        if (failing.value(id) == QLatin1String("setPreventClose"))
            throw std::runtime_error("window gone");
        co_return;
    }
    QCoro::Task<> setFrame(int id, QRectF f) override
    {
        // Doubles go through `arg`'s default format, so QRectF(10,20,300,200) on id 1 records
        // "setFrame 1 10,20 300x200".
        calls << QStringLiteral("setFrame %1 %2,%3 %4x%5").arg(id).arg(f.left()).arg(f.top()).arg(f.width()).arg(f.height());
        co_return;
    }
    QCoro::Task<QRectF> getFrame(int id) override
    {
        calls << QStringLiteral("getFrame %1").arg(id);
        // Checked first because `value` would otherwise return an empty QRectF instead of failing.
        if (!frames.contains(id))
            throw std::runtime_error("no such window");
        co_return frames.value(id);
    }
};

// Synchronous main-window double. State changes and commands are recorded, while the queries
// `isMaximized`, `isMinimized`, `frame` and `screenFrames` leave no line.
class FakeMainWindow : public MainWindowPort {
public:
    QStringList calls;
    bool maximized = false;
    bool minimized = false;
    // Returned by `frame`; `setSize` and `setPosition` only record, so this rect changes only when
    // a test assigns it.
    QRectF current {100, 100, 820, 550};
    // Defaults to a single screen.
    QList<QRectF> screens {QRectF(0, 0, 1920, 1040)};

    bool isMaximized() override { return maximized; }
    bool isMinimized() override { return minimized; }
    void maximize() override
    {
        calls << "maximize";
        maximized = true;
    }
    void unmaximize() override
    {
        calls << "unmaximize";
        maximized = false;
    }
    void minimize() override
    {
        calls << "minimize";
        minimized = true;
    }
    void restore() override
    {
        calls << "restore";
        minimized = false;
    }
    void show() override { calls << "show"; }
    void hide() override { calls << "hide"; }
    void hideOnClose() override { calls << "hideOnClose"; }
    void focus() override { calls << "focus"; }
    void close() override { calls << "close"; }
    void setPreventClose(bool p) override { calls << QStringLiteral("setPreventClose %1").arg(p); }
    void startDragging() override { calls << "startDragging"; }
    QRectF frame() override { return current; }
    void setSize(QSizeF s) override { calls << QStringLiteral("setSize %1x%2").arg(s.width()).arg(s.height()); }
    void setPosition(QPointF p) override { calls << QStringLiteral("setPosition %1,%2").arg(p.x()).arg(p.y()); }
    void center() override { calls << "center"; }
    QList<QRectF> screenFrames() override { return screens; }
};

class FakeCore : public WindowCorePort {
public:
    QStringList calls;
    QHash<QString, QString> localOptions;
    QHash<QString, QString> localUi;
    // Keys join peer and option with "|"; peer "abc" and key "zoom" give "abc|zoom". `peerOptions`
    // uses the same form.
    QHash<QString, QString> peerUi; // "peer|key"
    QHash<QString, QString> peerOptions;
    QString env;
    // Identity by default, so `mainHandleRelayId` returns its input unless a test replaces this.
    std::function<QString(const QString&)> relay = [](const QString& id) { return id; };

    // Synchronous getters leave no line; only setters and coroutines record.
    QString mainGetLocalOption(const QString& key) override { return localOptions.value(key); }
    QCoro::Task<> mainSetLocalOption(QString key, QString value) override
    {
        calls << QStringLiteral("mainSetLocalOption %1=%2").arg(key, value);
        localOptions[key] = value;
        co_return;
    }
    QString getLocalUiOption(const QString& key) override { return localUi.value(key); }
    QCoro::Task<> setLocalUiOption(QString key, QString value) override
    {
        // Records the key only, unlike `mainSetLocalOption`, which records the value too.
        calls << QStringLiteral("setLocalUiOption %1").arg(key);
        localUi[key] = value;
        co_return;
    }
    QString mainGetPeerUiOptionSync(const QString& id, const QString& key) override
    {
        return peerUi.value(id + "|" + key);
    }
    void mainSetPeerUiOptionSync(const QString& id, const QString& key, const QString& value) override
    {
        calls << QStringLiteral("mainSetPeerUiOptionSync %1 %2").arg(id, key);
        peerUi[id + "|" + key] = value;
    }
    QCoro::Task<std::optional<QString>> sessionGetUiOptionByPeerId(QString id, QString key) override
    {
        calls << QStringLiteral("sessionGetUiOptionByPeerId %1").arg(id);
        // Keeps an absent option (nullopt) apart from one stored as an empty string.
        if (!peerUi.contains(id + "|" + key))
            co_return std::nullopt;
        co_return peerUi.value(id + "|" + key);
    }
    QString mainGetPeerOptionSync(const QString& id, const QString& key) override
    {
        return peerOptions.value(id + "|" + key);
    }
    QString mainGetEnv() override { return env; }
    QCoro::Task<QString> mainHandleRelayId(QString id) override
    {
        calls << QStringLiteral("mainHandleRelayId %1").arg(id);
        co_return relay(id);
    }
    int doubleClickTime = 500;
    int getDoubleClickTime() override { return doubleClickTime; }
    QHash<QString, QString> options;
    QCoro::Task<QString> mainGetOption(QString key) override
    {
        calls << QStringLiteral("mainGetOption %1").arg(key);
        co_return options.value(key);
    }
    bool compatibleUiMode = false;
    bool useCompatibleUiMode() override { return compatibleUiMode; }
    bool failScrollStyle = false;
    // When `failScrollStyle` is set, the session id is still recorded before the throw.
    QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) override
    {
        calls << QStringLiteral("sessionSetScrollStyle %1").arg(sessionId.toString(QUuid::WithoutBraces));
        if (failScrollStyle)
            throw std::runtime_error("core gone");
        co_return;
    }
    // The last remote mouse input, in milliseconds since the epoch.
    double mouseTime = std::nan("");
    // Only records; `mouseTime` stays NaN until a test assigns it.
    QCoro::Task<> mainCheckMouseTime() override
    {
        calls << "mainCheckMouseTime";
        co_return;
    }
    // Returns `mouseTime` without recording a line.
    QCoro::Task<double> mainGetMouseTime() override { co_return mouseTime; }
};
