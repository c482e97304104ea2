#pragma once

#include "ab_core_port.h"
#include "ab_ui_port.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <stdexcept>
#include <utility>
#include <vector>

// The address book's core operations over plain members, recording what
// is stored; a name in failNext makes that operation's next call throw.
// With holdLoad, a cache read takes the cache as it is when asked and
// answers only once releaseLoad() is called: a core that reads late.
class FakeAbCore : public AbCorePort {
public:
    QMap<QString, QString> local;
    QString apiServer;
    QString myId = QStringLiteral("135792468");
    QString uuid = QStringLiteral("uuid-1");
    QString cache;
    int cacheClears = 0;
    QStringList savedCaches;
    QString newStored;
    QString recentForAb;
    QStringList recentFilters;
    QStringList failNext;
    bool holdLoad = false;

    void releaseLoad()
    {
        holdLoad = false;
        const auto waiting = std::exchange(heldLoads_, {});
        for (const std::coroutine_handle<> reader : waiting)
            reader.resume();
    }

    QString mainGetLocalOption(const QString& key) override { return local.value(key); }
    QCoro::Task<> mainSetLocalOption(QString key, QString value) override
    {
        check("mainSetLocalOption");
        local.insert(key, value);
        co_return;
    }
    QCoro::Task<QString> mainGetApiServer() override
    {
        const QString copy = apiServer; // a member would be moved out
        co_return copy;
    }
    QCoro::Task<QString> mainGetMyId() override
    {
        const QString copy = myId; // a member would be moved out
        co_return copy;
    }
    QCoro::Task<QString> mainGetUuid() override
    {
        const QString copy = uuid; // a member would be moved out
        co_return copy;
    }
    QCoro::Task<QString> mainLoadAb() override
    {
        check("mainLoadAb");
        const QString copy = cache; // a member would be moved out
        if (holdLoad)
            co_await Held {heldLoads_};
        co_return copy;
    }
    QCoro::Task<> mainSaveAb(QString json) override
    {
        check("mainSaveAb");
        cache = json;
        savedCaches.append(json);
        co_return;
    }
    QCoro::Task<> mainClearAb() override
    {
        check("mainClearAb");
        cache.clear();
        ++cacheClears;
        co_return;
    }
    QCoro::Task<QString> mainGetNewStoredPeers() override
    {
        const QString fresh = newStored;
        newStored.clear();
        co_return fresh;
    }
    QCoro::Task<QString> mainLoadRecentPeersForAb(QString filter) override
    {
        recentFilters.append(filter);
        const QString copy = recentForAb; // a member would be moved out
        co_return copy;
    }

private:
    struct Held {
        std::vector<std::coroutine_handle<>>& waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) { waiting.push_back(reader); }
        void await_resume() const noexcept { }
    };
    std::vector<std::coroutine_handle<>> heldLoads_;

    void check(const char* op)
    {
        if (failNext.removeOne(QLatin1String(op)))
            throw std::runtime_error(std::string(op) + " failed");
    }
};

// Records what the address book shows; texts translate to themselves.
class FakeAbUi : public AbUiPort {
public:
    QStringList toasts;
    QStringList errorToasts;
    QStringList loadings;
    QStringList dismissed;
    QString translate(const QString& key) override { return key; }
    void toast(const QString& text) override { toasts.append(text); }
    void errorToast(const QString& text) override { errorToasts.append(text); }
    QString showLoading(const QString& text) override
    {
        loadings.append(text);
        return QStringLiteral("tag%1").arg(loadings.size());
    }
    void dismissByTag(const QString& tag) override { dismissed.append(tag); }
};
