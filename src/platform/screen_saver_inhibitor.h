#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Keeps the desktop's screen saver and display sleep off while inhibited,
// through the session's org.freedesktop.ScreenSaver service. Where there is
// no session bus or no such service it does nothing but say so once in the
// debug output. Calls never block: the service answers on the event loop.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QString applicationName, QString reason, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void setInhibited(bool on);
    bool wanted() const { return wanted_; }
    // The service's cookie while it holds the inhibition.
    std::optional<uint> cookie() const { return cookie_; }

signals:
    // The service answered (cookie() tells whether it holds it).
    void stateChanged();

private:
    void inhibit();
    void uninhibit();
    void unavailable(const QString& why);

    QString applicationName_;
    QString reason_;
    bool wanted_ = false;
    bool pending_ = false;
    bool reported_ = false;
    std::optional<uint> cookie_;
};
