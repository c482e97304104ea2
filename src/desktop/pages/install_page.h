#pragma once

#include <functional>

#include "observable.h"

#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class DesktopTabController;
class InstallCorePort;
class InstallModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Root view of the installer instance: one "install" tab whose page asks
// for the folder and the three options and hands the installation to the
// core, or runs the program without installing it.
class InstallPage : public QWidget {
    Q_OBJECT
public:
    // The core port defaults to the window's bindings. licenseSetting reads
    // the setting that names the license agreement's address at each click;
    // without it the link opens nothing.
    explicit InstallPage(QVariantMap arguments = {}, QWidget* parent = nullptr, std::shared_ptr<InstallCorePort> core = {},
                         std::function<QString()> licenseSetting = {});
    ~InstallPage() override;

    const QVariantMap& arguments() const { return arguments_; }
    InstallModel& model() { return *model_; }
    QLineEdit* pathField() const { return path_; }
    QPushButton* button(const QString& objectName) const;
    QCheckBox* optionBox(const QString& objectName) const;

    // The window's close request and "Cancel": the instance's core session
    // ends, then the window closes.
    void onWindowClose();

    // The tag of the driver-certificate confirmation.
    static QString confirmTag() { return QStringLiteral("install-info-install-cert-confirm"); }

private:
    QWidget* body();
    QWidget* optionRow(const QString& name, const QString& label, rx::RxBool& value, int option);
    void selectInstallPath();
    static QCoro::Task<bool> confirmDriver();

    std::function<QString()> licenseSetting_;

    QVariantMap arguments_;
    std::shared_ptr<DesktopTabController> controller_;
    std::unique_ptr<InstallModel> model_;
    QLineEdit* path_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<QWidget*> controls_;
    std::vector<rx::Subscription<bool>> boolSubs_;
    rx::Subscription<QString> pathSub_;
    rx::Subscription<QString> errorSub_;
};
