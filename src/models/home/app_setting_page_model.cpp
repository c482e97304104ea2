/*
 * Backs the settings page. load runs three reads one after another. Each user action writes
 * through the port, updates the public fields and emits changed for the view. Every coroutine that
 * awaits copies alive_ first, and the destructor clears that shared flag, so a read that finishes
 * after the page is gone writes nothing. Failures the user can retry end in a toast, while a
 * failed folder read is only logged.
 */
#include "app_setting_page_model.h"

#include "app_settings_port.h"
#include "home_page_model.h"
#include "user_info_item.h"

#include <QtDebug>

namespace {

const QString kQualityKey = QStringLiteral("image_quality");
const QString kFolderKey = QStringLiteral("video-save-directory");

// The user reads a sentence; what went wrong inside goes to the log.
QString failure(const QString& sentence, const std::exception& e)
{
    qDebug().noquote() << sentence + QStringLiteral(": ") + QString::fromUtf8(e.what());
    return sentence;
}

} // namespace

AppSettingPageModel::AppSettingPageModel(Services services, QObject* parent) :
    QObject(parent), s_(std::move(services))
{
}

AppSettingPageModel::~AppSettingPageModel()
{
    *alive_ = false;
}

const QStringList& AppSettingPageModel::qualityTexts()
{
    static const QStringList texts {QStringLiteral("画质优先"), QStringLiteral("均衡"), QStringLiteral("速度优先")};
    return texts;
}

QString AppSettingPageModel::qualityTextFor(const QString& option)
{
    // Any option other than "best" or "balanced" shows the third text, including an empty or
    // unknown one.
    if (option == QLatin1String("best"))
        return qualityTexts().at(0);
    if (option == QLatin1String("balanced"))
        return qualityTexts().at(1);
    return qualityTexts().at(2);
}

std::pair<QString, QString> AppSettingPageModel::accountText(bool signedIn, const UserInfoItem& profile)
{
    if (!signedIn)
        return {QStringLiteral("未登录"), QString()};
    // An absent uid shows as "-", so a profile with uid 42 and no nickname gives "-" and "ID(42)".
    const QString uid = profile.uid ? QString::number(*profile.uid) : QStringLiteral("-");
    return {profile.nickname.value_or(QStringLiteral("-")), QStringLiteral("ID(") + uid + QStringLiteral(")")};
}

void AppSettingPageModel::setSection(int index)
{
    // Only two sections exist; any other index is ignored and no changed signal is sent.
    if (index != 0 && index != 1)
        return;
    sectionIndex = index;
    emit changed();
}

QCoro::Task<> AppSettingPageModel::load()
{
    // Awaited in turn, so the quality read starts only after the registration read has finished.
    co_await getLaunchConfig();
    co_await loadQuality();
    co_await loadRecordingFolder();
}

QCoro::Task<> AppSettingPageModel::getLaunchConfig()
{
    const auto port = s_.port;
    try {
        const bool enabled = port->launchAtStartEnabled();
        // The port call is synchronous; a throw leaves startsWithSystem as it was and ends in a
        // toast.
        startsWithSystem.set(enabled);
    } catch (const std::exception& e) {
        port->toast(failure(QStringLiteral("开机启动设置读取失败"), e));
    }
    co_return;
}

QCoro::Task<> AppSettingPageModel::loadQuality()
{
    const std::shared_ptr<bool> alive = alive_;
    const auto port = s_.port;
    try {
        auto read = port->mainGetUserDefaultOption(kQualityKey);
        const QString value = co_await std::move(read);
        // Checked after the await, because the page may have been destroyed while the core
        // answered.
        if (!*alive)
            co_return;
        qualityText = qualityTextFor(value);
        emit changed();
    } catch (const std::exception& e) {
        port->toast(failure(QStringLiteral("画质设置读取失败"), e));
    }
}

QCoro::Task<> AppSettingPageModel::loadRecordingFolder()
{
    const std::shared_ptr<bool> alive = alive_;
    const auto port = s_.port;
    try {
        auto read = port->mainGetOption(kFolderKey);
        const QString option = co_await std::move(read);
        // Both reads finish before the alive check, so the core default is fetched even when the
        // option is set.
        const QString coreDefault = co_await port->mainDefaultVideoSaveDirectory();
        if (!*alive)
            co_return;
        if (!option.isEmpty()) {
            recordingFolder = option;
        } else {
            // The default is shown, not written back into the option.
            const auto folder = HomePageModel::recordingFolderFor(coreDefault);
            // Thrown into the catch below, which only logs, so recordingFolder keeps its earlier
            // value and no changed is emitted.
            if (!folder)
                throw std::runtime_error("the core's default recording folder has no folder separator");
            // A folder that cannot be created is still shown; only the log records the failure.
            if (!port->folderExists(*folder) && !port->makeFolder(*folder))
                qDebug() << "the recording folder could not be created";
            recordingFolder = *folder;
        }
        emit changed();
    } catch (const std::exception& e) {
        qDebug() << "the recording folder is not known:" << e.what();
    }
}

QCoro::Task<> AppSettingPageModel::toggleStartsWithSystem()
{
    const auto port = s_.port;
    const bool before = startsWithSystem.value();
    qDebug().noquote() << QStringLiteral("value = ") + (before ? QStringLiteral("true") : QStringLiteral("false"));
    try {
        if (before)
            port->disableLaunchAtStart();
        else
            port->enableLaunchAtStart();
        // Flipped only after the port call returned, so a throwing enable or disable leaves the
        // shown state at the last known registration.
        startsWithSystem.set(!before);
    } catch (const std::exception& e) {
        port->toast(failure(QStringLiteral("开机启动设置失败，请重试"), e));
    }
    co_return;
}

QCoro::Task<> AppSettingPageModel::chooseQuality(int index)
{
    static const QStringList values {QStringLiteral("best"), QStringLiteral("balanced"), QStringLiteral("low")};
    // Indexes follow qualityTexts, so 0 stores "best" and 2 stores "low"; an out-of-range choice
    // does nothing.
    if (index < 0 || index >= values.size())
        co_return;
    const auto port = s_.port;
    // The label changes before the write so the page answers at once; a failed write toasts but
    // keeps the new label.
    qualityText = qualityTexts().at(index);
    emit changed();
    const QString value = values.at(index);
    try {
        auto write = port->mainSetUserDefaultOption(kQualityKey, value);
        co_await std::move(write);
    } catch (const std::exception& e) {
        port->toast(failure(QStringLiteral("画质设置保存失败，请重试"), e));
    }
}

QCoro::Task<> AppSettingPageModel::setRecordingFolder(QString path)
{
    if (path.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const auto port = s_.port;
    try {
        auto write = port->mainSetOption(kFolderKey, path);
        co_await std::move(write);
    } catch (const std::exception& e) {
        port->toast(failure(QStringLiteral("录屏存储目录保存失败，请重试"), e));
        // A failed write ends here without re-reading, so the shown folder stays the old one.
        co_return;
    }
    // Re-read rather than taken from path, so the shown folder is what the core now holds.
    if (*alive)
        co_await loadRecordingFolder();
}

void AppSettingPageModel::openRecordingFolder()
{
    if (recordingFolder)
        s_.port->openUrl(QUrl::fromLocalFile(*recordingFolder));
}

void AppSettingPageModel::openFeedback()
{
    const QString scheme = s_.feedbackUrl.scheme().toLower();
    // Only valid http or https addresses open; an empty URL is invalid, so nothing happens.
    if (s_.feedbackUrl.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        s_.port->openUrl(s_.feedbackUrl);
}

QCoro::Task<> AppSettingPageModel::checkUpdate()
{
    const auto port = s_.port;
    // The loading dialog stays up while the check runs; dismissAllDialogs closes it on every path
    // except an offered update, which returns first.
    port->showLoading(QStringLiteral("检查更新中..."));
    const AppInfo::UpdateCheck result = co_await port->checkUpdate();
    if (result.offered)
        co_return;
    qDebug().noquote() << (result.failed() ? "update check failed:" : "no update:") << result.reason;
    port->dismissAllDialogs();
    // An expired sign-in has closed the dialogs and asked to sign in again;
    // "no update" on top of it would say something the check never found.
    if (result.sessionExpired)
        co_return;
    // A check that failed found nothing either way: "no update" would tell
    // the user the program is current.
    port->toast(result.failed() ? QStringLiteral("检查更新失败：") + result.failure : QStringLiteral("暂无更新"));
}
