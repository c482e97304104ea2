#pragma once

#include "observable.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DesktopTabController;
class FFI;
class OverlaySessionDialogs;
class PortForwardPageModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class PortForwardTableModel;
struct PortForward;

// The page of one port-forward tab: its own session with the peer, the
// listening banner and either the table of forwards with its entry row or,
// on an RDP tab, the one fixed forward with "New RDP".
class PortForwardPage : public QWidget {
    Q_OBJECT
public:
    PortForwardPage(QString id, std::optional<QString> password, std::optional<bool> forceRelay, bool isRDP,
                    std::shared_ptr<DesktopTabController> tabController, QWidget* parent = nullptr);
    ~PortForwardPage() override;

    const QString& id() const { return id_; }
    PortForwardPageModel& model() { return *model_; }
    QLineEdit* localPortField() const { return localPort_; }
    QLineEdit* remoteHostField() const { return remoteHost_; }
    QLineEdit* remotePortField() const { return remotePort_; }
    QPushButton* addButton() const { return add_; }
    QWidget* banner() const { return banner_; }
    QTableView* table() const { return table_; }
    PortForwardTableModel* tableModel() const { return tableModel_; }

    static QString registryTag(const QString& id) { return QStringLiteral("pf_") + id; }

private:
    QWidget* headerRow(bool withAction);
    QWidget* entryRow();
    QWidget* rdpRow();
    void alignColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void bindField(QLineEdit* field, rx::Observable<QString>& value, bool port);

    QString id_;
    bool isRDP_;
    std::shared_ptr<DesktopTabController> tabController_;
    std::shared_ptr<FFI> ffi_;
    std::shared_ptr<OverlaySessionDialogs> dialogs_;
    std::unique_ptr<PortForwardPageModel> model_;
    QWidget* banner_ = nullptr;
    QLineEdit* localPort_ = nullptr;
    QLineEdit* remoteHost_ = nullptr;
    QLineEdit* remotePort_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* header_ = nullptr;
    QTableView* table_ = nullptr;
    // The table's viewport, kept for the event filter: while the table is
    // being destroyed its events still come, and the table can no longer be
    // asked for its viewport then.
    QWidget* tableViewport_ = nullptr;
    PortForwardTableModel* tableModel_ = nullptr;
    std::vector<rx::Subscription<QString>> fieldSubs_;
    rx::Subscription<std::vector<PortForward>> pfsSub_;
    rx::Subscription<QMap<int, QString>> idleSub_;
    rx::Subscription<QString> errorSub_;
};
