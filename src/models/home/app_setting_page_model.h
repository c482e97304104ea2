#pragma once

#include "observable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppSettingsPort;
struct UserInfoItem;

// The settings and About page: which section shows, the image quality
// new sessions start with, the start-with-the-system registration, the
// folder of screen recordings, feedback and the update check. Made anew
// each time the page is shown; every change takes effect at once.
class AppSettingPageModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AppSettingsPort> port;
        // The customer-service page; nothing opens when it is empty.
        QUrl feedbackUrl;
    };

    explicit AppSettingPageModel(Services services, QObject* parent = nullptr);
    ~AppSettingPageModel() override;

    int sectionIndex = 0;
    QString qualityText;
    rx::RxBool startsWithSystem {false};
    // The recording folder once known; none until then or when it could
    // not be worked out.
    std::optional<QString> recordingFolder;

    static const QStringList& qualityTexts();
    static QString qualityTextFor(const QString& option);
    // The bold part and the rest of the "账号信息" row.
    static std::pair<QString, QString> accountText(bool signedIn, const UserInfoItem& profile);

    void setSection(int index);
    // Reads the registration, the image quality and the folder.
    QCoro::Task<> load();
    QCoro::Task<> getLaunchConfig();
    QCoro::Task<> loadQuality();
    QCoro::Task<> loadRecordingFolder();

    QCoro::Task<> toggleStartsWithSystem();
    QCoro::Task<> chooseQuality(int index);
    // A folder the user picked.
    QCoro::Task<> setRecordingFolder(QString path);
    void openRecordingFolder();
    void openFeedback();
    QCoro::Task<> checkUpdate();

signals:
    void changed();

private:
    Services s_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
