#pragma once

#include "left_list_item.h"
#include "observable.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HomeCorePort;
class ServerModel;
class ModelTimers;

// What the home page does besides showing: the one-second poll of this
// device's ID and of the service-stopped state (registered under the tag
// "stop-service" while the page lives), and the start-up chores.
class HomePageModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        ServerModel* server = nullptr;
        std::shared_ptr<HomeCorePort> core;
        std::shared_ptr<ModelTimers> timers;
        QUuid globalSessionId;
        // Lets the window's global canvas read the scroll style back once
        // it is set; none: nothing reads it.
        std::function<QCoro::Task<>()> readScrollStyle;
    };

    explicit HomePageModel(Services services, QObject* parent = nullptr);
    ~HomePageModel() override;

    LeftListItem leftList;
    std::shared_ptr<rx::RxBool> stopService = std::make_shared<rx::RxBool>(false);

    // Starts the poll (its first tick on the next turn of the event loop)
    // and the start-up chores.
    void start();
    QCoro::Task<> tick();
    QCoro::Task<> setDefaults();
    QCoro::Task<> reEditSavepath();
    // "scrollauto" for the window's global session, then read back.
    QCoro::Task<> applyScrollStyle();

    // The default recording folder for the core's default one: cut at its
    // last "\" or "/", keeping that separator, then "tessaro". None when
    // it has neither.
    static std::optional<QString> recordingFolderFor(const QString& coreDefault);

signals:
    // The service-stopped state changed; the page updates what it shows.
    void rebuildRequested();

private:
    Services s_;
    int firstTick_ = 0;
    int poll_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
