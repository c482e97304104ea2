#pragma once

#include <QObject>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FFI;
class RecordingCorePort;

// The core's recording of a session's remote screen: switched by the
// toolbar, started again with the new size when the display changes, and
// stopped when the page goes. Views rebuild on changed().
class RecordingModel : public QObject {
    Q_OBJECT
public:
    // The session as the model needs it; none once it is gone.
    struct Session {
        QUuid id;
        int displayWidth = 0;
        int displayHeight = 0;
    };
    using SessionSource = std::function<std::optional<Session>()>;

    RecordingModel(SessionSource session, std::shared_ptr<RecordingCorePort> core, QObject* parent = nullptr);
    // Reads the session from the FFI, which it does not keep alive.
    explicit RecordingModel(std::weak_ptr<FFI> parent, std::shared_ptr<RecordingCorePort> core = nullptr);
    ~RecordingModel() override;

    bool recording() const { return recording_; }

    // Flips recording at once and tells the core; when the core refuses,
    // recording goes back to what it was, so the toolbar never shows a
    // recording that does not run.
    QCoro::Task<> toggle();
    void onSwitchDisplay();
    void onClose();

signals:
    void changed();

private:
    SessionSource session_;
    std::shared_ptr<RecordingCorePort> core_;
    bool recording_ = false;
};
