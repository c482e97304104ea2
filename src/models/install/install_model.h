#pragma once

#include "observable.h"

#include <QChar>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class InstallCorePort;

// The installer page without its widgets: the folder, the three options
// and the run of the installation, which the core carries out. Editing
// ends with install(); only a failure reported by the core returns to it.
class InstallModel {
public:
    enum class Option { startMenu,
                        desktopIcon,
                        driverCert };

    // The options' words, each with a leading blank, in this order:
    // " startmenu", " desktopicon", " driverCert"; "" for none.
    static QString optionsText(bool startMenu, bool desktopIcon, bool driverCert);
    // The preferences entry with the licence agreement's address.
    static QString licenseAddressKey() { return QStringLiteral("license-agreement-url"); }
    // The agreement's address from that entry: an http or https address
    // with a host, none for anything else (nothing set included).
    static std::optional<QUrl> licenseAddress(const QString& setting);

    // `confirmDriver` asks the user to confirm installing the driver
    // certificate; true goes on.
    InstallModel(std::shared_ptr<InstallCorePort> core, std::function<QCoro::Task<bool>()> confirmDriver,
                 QChar separator);
    ~InstallModel() { *gone_ = true; }
    InstallModel(const InstallModel&) = delete;
    InstallModel& operator=(const InstallModel&) = delete;

    rx::Observable<QString> path;
    rx::RxBool startMenu {true};
    rx::RxBool desktopIcon {true};
    rx::RxBool driverCert {true};
    rx::RxBool progressShown {false};
    rx::RxBool controlsEnabled {true};
    // Why the core refused the installation; empty until it did.
    rx::Observable<QString> error;
    // Whether the page offers "Run without install".
    bool showRunWithoutInstall() const { return showRunWithoutInstall_; }

    // A tap on an option's row or box; nothing once installing.
    void toggle(Option option);
    // The folder the picker answered (none: cancelled) joined with the
    // program's name.
    QCoro::Task<> selectInstallPath(std::optional<QString> chosenFolder);
    // "Accept and Install": asks about the driver first when it is chosen.
    QCoro::Task<> install();
    void runWithoutInstall();

private:
    QCoro::Task<> runInstall();

    std::shared_ptr<InstallCorePort> core_;
    std::function<QCoro::Task<bool>()> confirmDriver_;
    QChar separator_;
    bool showRunWithoutInstall_ = false;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};
