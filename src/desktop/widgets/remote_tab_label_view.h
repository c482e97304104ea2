#pragma once

#include "observable.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ConnectionTypeState;
class QHBoxLayout;

// A remote-desktop tab's label: its icon and name, and once the
// connection is known the icon of how it is carried (with the fingerprint
// in its tooltip) and the unread-chat badge. A right click by mouse asks
// for the tab's menu.
class RemoteTabLabelView : public QWidget {
    Q_OBJECT
public:
    using MenuRequest = std::function<void(const QString& key, QPoint globalPos, bool isMouse, int buttons)>;
    RemoteTabLabelView(QString key, QWidget* icon, QWidget* label, MenuRequest onPress, QWidget* parent = nullptr);

    QLabel* connectionIcon() const { return connection_; }
    // Draws the icons of every kind of connection, at `ratio`, into Qt's
    // pixmap cache, where a label made later in the process finds them.
    static void drawIconsAhead(qreal ratio);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();

    QString key_;
    MenuRequest onPress_;
    QHBoxLayout* row_ = nullptr;
    QPointer<QWidget> icon_;
    QPointer<QWidget> label_;
    QPointer<QLabel> connection_;
    QPointer<QWidget> badge_;
    std::shared_ptr<ConnectionTypeState> type_;
    std::shared_ptr<rx::Observable<QString>> fingerprint_;
    std::shared_ptr<rx::RxInt> unread_;
    rx::Subscription<QString> secureSub_;
    rx::Subscription<QString> directSub_;
    rx::Subscription<QString> fingerprintSub_;
};
