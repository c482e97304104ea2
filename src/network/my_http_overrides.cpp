#include "my_http_overrides.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

// Applies the settings once the instance's first window is exposed (or a
// second after start, for an instance that never shows one), then goes.
class ApplyAfterFirstExpose : public QObject {
public:
    explicit ApplyAfterFirstExpose(QObject* app) :
        QObject(app)
    {
        QTimer::singleShot(1000, this, [this] { applyOnce(); });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued, so the exposed window paints its first frame first.
        if (event->type() == QEvent::Expose && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { applyOnce(); });
        }
        return false;
    }

private:
    void applyOnce()
    {
        MyHttpOverrides::apply();
        deleteLater();
    }

    bool queued_ = false;
};

} // namespace

void MyHttpOverrides::install()
{
    // Reading the default configuration loads the TLS library and lists the
    // system's certificate folders, several milliseconds that every window
    // would otherwise pay before its first frame. Qt's own defaults for
    // client connections are these same settings, so a request made before
    // they are applied is verified just the same.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        apply();
        return;
    }
    app->installEventFilter(new ApplyAfterFirstExpose(app));
}

void MyHttpOverrides::apply()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    QSslConfiguration::setDefaultConfiguration(config);
}
