#pragma once

#include <QObject>

#include <cstdint>

// Keeps the display awake through the desktop's screen-saver service
// (org.freedesktop.ScreenSaver on the session bus). Where there is no such
// service, or no session bus, switching does nothing.
class ScreenSaverInhibit : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibit(QObject* parent = nullptr);
    ~ScreenSaverInhibit() override;

    void set(bool on);
    bool on() const { return wanted_; }

private:
    void inhibit();
    void release();

    bool wanted_ = false;
    bool pending_ = false;
    uint32_t cookie_ = 0;
};
