#pragma once

#include "cursor_data.h"
#include "platform_ffi.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomCursorPort;
class FFI;

// The peer's mouse cursors: their pictures, the current one and where the
// peer's cursor is, in remote desktop coordinates.
class CursorModel : public QObject {
    Q_OBJECT
public:
    struct CachedImage {
        QImage image;
        double hotX = 0;
        double hotY = 0;
    };

    // Larger cursor pictures than this are refused.
    static constexpr int maximumSize = 1024;

    // `cursors`: where this session's cursors become the platform's. The
    // page that shows the session owns it, so that no other session removes
    // a cursor this one still shows. Without it cursors are only kept as
    // data.
    explicit CursorModel(std::weak_ptr<FFI> parent, std::weak_ptr<CustomCursorPort> cursors = {});

    const QImage& image() const { return image_; }
    const std::optional<CursorData>& currentData() const { return currentData_; }
    CursorData* currentDataPtr() { return currentData_ ? &*currentData_ : nullptr; }
    const QSet<QString>& registeredKeys() const { return registeredKeys_; }
    bool hasCachedImage(int id) const { return imageCache_.contains(id); }
    bool hasCachedData(int id) const { return dataCache_.contains(id); }
    double x() const { return x_; }
    double y() const { return y_; }
    double hotX() const { return hotX_; }
    double hotY() const { return hotY_; }
    double displayOriginX() const { return displayOriginX_; }
    double displayOriginY() const { return displayOriginY_; }
    bool hasMouseControl() const { return hasMouseControl_; }
    // Set by the input once the local pointer has moved far enough.
    void setHasMouseControl(bool on) { hasMouseControl_ = on; }
    QString id() const { return id_; }
    void setId(const QString& id) { id_ = id; }

    QCoro::Task<> updateCursorData(EventMap event);
    QCoro::Task<> updateCursorId(EventMap event);
    QCoro::Task<> updateCursorPosition(EventMap event, QString peerId);
    void updateDisplayOrigin(double x, double y);
    void move(double x, double y);
    void moveLocal(double x, double y);
    void updatePan(double dx, double dy);
    bool isPeerControlProtected() const;
    void clear();
    void addKey(const QString& key) { registeredKeys_.insert(key); }

    // The key of `data` at scale `s`, registered with the platform's custom
    // cursors the first time it is seen.
    QString registerCursor(CursorData& data, double s);

    // For tests of the peer-control guard: how long ago the peer moved.
    void setClockForTest(qint64 sinceFirstPositionMs, qint64 sincePeerMouseMs);

signals:
    void changed();

private:
    bool isConnIn2Secs();
    double canvasScale() const;

    std::weak_ptr<FFI> parent_;
    QImage image_;
    QHash<int, CachedImage> imageCache_;
    std::optional<CursorData> currentData_;
    QHash<int, CursorData> dataCache_;
    QSet<QString> registeredKeys_;
    std::weak_ptr<CustomCursorPort> cursors_;
    double x_ = -10000;
    double y_ = -10000;
    double hotX_ = 0;
    double hotY_ = 0;
    double displayOriginX_ = 0;
    double displayOriginY_ = 0;
    std::optional<qint64> firstPositionTime_;
    bool hasMouseControl_ = true;
    qint64 lastPeerMouseTime_ = 0;
    QElapsedTimer clock_;
    QString id_;
};
