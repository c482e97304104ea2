/*
 * Keeps the installer page's state and turns its actions into core calls. The constructor reads
 * the default folder and the run-without-install flag. Options toggle only while the controls are
 * enabled. A picked folder is joined with the app name, and installation runs detached, after a
 * driver confirmation when that option is chosen. Each coroutine keeps its own copy of `gone_`,
 * which the destructor sets, so a resumption after destruction returns without touching members.
 */
#include "install_model.h"

#include "bridge_error.h"
#include "detached_task.h"
#include "install_core_port.h"

#include <QDebug>

namespace {

QString failureText(const std::exception& e)
{
    // A bridge error's message is used, or its code when the message is empty.
    if (const auto* b = dynamic_cast<const BridgeError*>(&e))
        return b->message().isEmpty() ? b->code() : b->message();
    return QString::fromUtf8(e.what());
}

} // namespace

QString InstallModel::optionsText(bool startMenu, bool desktopIcon, bool driverCert)
{
    // For example, start menu with driver cert gives " startmenu driverCert".
    QString out;
    if (startMenu)
        out += QStringLiteral(" startmenu");
    if (desktopIcon)
        out += QStringLiteral(" desktopicon");
    if (driverCert)
        out += QStringLiteral(" driverCert");
    return out;
}

std::optional<QUrl> InstallModel::licenseAddress(const QString& setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

InstallModel::InstallModel(std::shared_ptr<InstallCorePort> core, std::function<QCoro::Task<bool>()> confirmDriver, QChar separator) :
    core_(std::move(core)),
    confirmDriver_(std::move(confirmDriver)),
    separator_(separator)
{
    // Each read fails alone and is logged: the path stays unset, and `showRunWithoutInstall_`
    // stays false.
    try {
        path.set(core_->installInstallPath());
    } catch (const std::exception& e) {
        qDebug().noquote() << "installInstallPath: " + QString::fromUtf8(e.what());
    }
    try {
        // The option is offered only when the core answers false.
        showRunWithoutInstall_ = !core_->installShowRunWithoutInstall();
    } catch (const std::exception& e) {
        qDebug().noquote() << "installShowRunWithoutInstall: " + QString::fromUtf8(e.what());
    }
}

void InstallModel::toggle(Option option)
{
    if (!controlsEnabled.value())
        return;
    rx::RxBool& o = option == Option::startMenu ? startMenu : option == Option::desktopIcon ? desktopIcon
                                                                                            : driverCert;
    o.set(!o.value());
}

QCoro::Task<> InstallModel::selectInstallPath(std::optional<QString> chosenFolder)
{
    if (!controlsEnabled.value() || !chosenFolder || chosenFolder->isEmpty())
        co_return;
    // The copied pointer keeps the flag alive across the await, even after the model is destroyed.
    const auto gone = gone_;
    QString name;
    try {
        name = co_await core_->mainGetAppName();
    } catch (const std::exception& e) {
        qDebug().noquote() << "mainGetAppName: " + QString::fromUtf8(e.what());
        co_return;
    }
    if (*gone)
        co_return;
    // For example, "/home/u" becomes "/home/u/" plus the name, while "D:\" is kept as it is.
    QString folder = *chosenFolder;
    // A root such as "/" or "D:\" ends with its separator already.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += separator_;
    path.set(folder + name);
}

QCoro::Task<> InstallModel::install()
{
    if (!controlsEnabled.value())
        co_return;
    if (driverCert.value()) {
        const auto gone = gone_;
        // Without a confirmer, the install proceeds.
        const bool go = confirmDriver_ ? co_await confirmDriver_() : true;
        // Installing may have started meanwhile from a second press.
        if (*gone || !go || !controlsEnabled.value())
            co_return;
    }
    // Anything that `runInstall` lets escape is logged by `runDetached`.
    runDetached(runInstall(), "installInstallMe");
}

QCoro::Task<> InstallModel::runInstall()
{
    const auto gone = gone_;
    // With the controls disabled, toggle, select, install and run-without-install return early
    // from here on. After a success they stay disabled with the progress shown.
    controlsEnabled.set(false);
    progressShown.set(true);
    error.set(QString());
    QString options = optionsText(startMenu.value(), desktopIcon.value(), driverCert.value());
    QString folder = path.value();
    try {
        co_await core_->installInstallMe(std::move(options), std::move(folder));
    } catch (const std::exception& e) {
        // The core said it did not install: the user may change the choices
        // and try again instead of watching the bar run for ever.
        if (*gone)
            co_return;
        error.set(failureText(e));
        progressShown.set(false);
        controlsEnabled.set(true);
    }
}

void InstallModel::runWithoutInstall()
{
    if (!controlsEnabled.value())
        return;
    // No page state changes here, and a failure is only logged.
    runDetached(core_->installRunWithoutInstall(), "installRunWithoutInstall");
}
