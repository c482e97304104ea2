#pragma once

#include <QObject>
#include <QString>

#include <utility>

// One upload of the address book and how it ended, which every push that
// asked for it waits for. It ends once; later ends change nothing.
class AbPushRound : public QObject {
    Q_OBJECT
public:
    bool ended() const { return ended_; }
    bool succeeded() const { return ok_; }
    // The error of a failed upload; empty when it did not get as far as
    // sending (no user signed in, no book loaded).
    QString error() const { return error_; }
    // True for the first push that asks: every push that shared the upload
    // hears how it went, but the user is told once.
    bool takeTelling() { return !std::exchange(told_, true); }

    void end(bool ok, const QString& error)
    {
        if (ended_)
            return;
        ended_ = true;
        ok_ = ok;
        error_ = error;
        emit done();
    }

signals:
    void done();

private:
    bool ended_ = false;
    bool ok_ = false;
    QString error_;
    bool told_ = false;
};
