/*
 * Runs the home page's background work. start arms a one-off first tick and the repeating
 * one-second poll, then fires the start-up chores without waiting for them. Each tick refreshes
 * the device ID through the server model and mirrors the core's stop-service option into the
 * registered stopService flag. Coroutines copy alive_, so work that finishes after destruction
 * leaves the model alone.
 */
#include "home_page_model.h"
#include "detached_task.h"

#include "home_core_port.h"
#include "model_timers.h"
#include "server_model.h"
#include "shared_registry.h"

#include <QtDebug>

namespace {

const QString kStopServiceTag = QStringLiteral("stop-service");

} // namespace

HomePageModel::HomePageModel(Services services, QObject* parent) :
    QObject(parent), s_(std::move(services))
{
}

HomePageModel::~HomePageModel()
{
    *alive_ = false;
    // A zero id means a timer that is spent or was never started; firstTick_ is zeroed in its own
    // callback for this reason.
    for (int id : {firstTick_, poll_})
        if (id)
            s_.timers->stop(id);
    auto& registry = rx::SharedRegistry::instance();
    // Removed only while the registry still holds this page's flag, so a newer page's registration
    // survives.
    if (registry.find<rx::RxBool>(kStopServiceTag) == stopService)
        registry.remove<rx::RxBool>(kStopServiceTag);
}

void HomePageModel::start()
{
    firstTick_ = s_.timers->start(0, false, [this] {
        firstTick_ = 0;
        runDetached(tick(), "home page poll");
    });
    poll_ = s_.timers->start(1000, true, [this] { runDetached(tick(), "home page poll"); });
    rx::SharedRegistry::instance().put<rx::RxBool>(stopService, kStopServiceTag);
    runDetached(setDefaults(), "home page defaults");
    runDetached(reEditSavepath(), "recording folder default");
}

QCoro::Task<> HomePageModel::tick()
{
    const std::shared_ptr<bool> alive = alive_;
    const auto core = s_.core;
    ServerModel* server = s_.server;
    co_await server->fetchID();
    const QString value = co_await core->mainGetOption(QStringLiteral("stop-service"));
    if (!*alive)
        co_return;
    // Only "Y" counts as stopped; any other value, including an empty one, means running.
    const bool stopped = value == QLatin1String("Y");
    // Emitting only on a change keeps the page from rebuilding every second.
    if (stopped != stopService->value()) {
        stopService->set(stopped);
        emit rebuildRequested();
    }
}

QCoro::Task<> HomePageModel::setDefaults()
{
    const auto core = s_.core;
    runDetached(applyScrollStyle(), "sessionSetScrollStyle");
    runDetached(core->mainSetUserDefaultOption(QStringLiteral("privacy_mode"), QString()), "privacy_mode default");
    co_return;
}

QCoro::Task<> HomePageModel::applyScrollStyle()
{
    const std::shared_ptr<bool> alive = alive_;
    const auto core = s_.core;
    const auto readBack = s_.readScrollStyle;
    co_await core->sessionSetScrollStyle(s_.globalSessionId);
    if (*alive && readBack)
        co_await readBack();
}

std::optional<QString> HomePageModel::recordingFolderFor(const QString& coreDefault)
{
    const int cut = std::max(coreDefault.lastIndexOf(QLatin1Char('\\')), coreDefault.lastIndexOf(QLatin1Char('/')));
    if (cut < 0)
        return std::nullopt;
    // Keeps the separator: "/home/a/Videos" is cut after "/home/a/", and the fixed folder name
    // follows.
    return coreDefault.left(cut + 1) + QStringLiteral("tessaro");
}

QCoro::Task<> HomePageModel::reEditSavepath()
{
    const auto core = s_.core;
    const QString current = co_await core->mainGetOption(QStringLiteral("video-save-directory"));
    const QString coreDefault = co_await core->mainDefaultVideoSaveDirectory();
    // Both reads finish first; a set option is left untouched, and only an empty one receives the
    // default.
    if (!current.isEmpty())
        co_return;
    const auto folder = recordingFolderFor(coreDefault);
    if (!folder)
        throw std::runtime_error("the core's default recording folder has no folder separator");
    if (!core->folderExists(*folder) && !core->makeFolder(*folder))
        qDebug() << "the recording folder could not be created";
    // The option is written even when creating the folder failed.
    co_await core->mainSetOption(QStringLiteral("video-save-directory"), *folder);
    qDebug().noquote() << QStringLiteral("创建视频保存目录");
}
