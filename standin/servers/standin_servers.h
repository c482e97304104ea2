#pragma once

#include "address_book_api.h"
#include "loopback_http_fixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QUrl>

#include <memory>

// What the client asks of the maker's servers, on one loopback port: the
// configuration bootstrap and the online report, the maker account (a
// phone code that is printed instead of sent; a QR code whose scan is
// confirmed after a delay or on a command), the API-server user with its
// address book (kept in a file of the state folder), and the update check.
class StandinServers : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString stateDir;
        // The scan of a QR code is confirmed this long after the code was
        // handed out; negative: only on a command.
        int qrConfirmMs = 3000;
        // A package file to offer as an update; none: no update.
        QString updatePackage;
        QString updateVersion = QStringLiteral("9.9.9");
    };

    StandinServers(Options options, QTextStream& console, QObject* parent = nullptr);
    ~StandinServers() override;

    // Listens on 127.0.0.1: on port when it is free, else (and for 0) on a
    // free one. False, with error, when neither works; a taken port is said
    // on the console.
    bool listen(quint16 port, QString* error);
    QUrl base() const;
    // The API-server user's token (made once and kept in the state folder).
    QString apiToken() const { return apiToken_; }

    // Confirms the scan of every QR code handed out and not yet used.
    int confirmQrScans();

private:
    using Request = LoopbackHttpFixture::Request;
    using Route = LoopbackHttpFixture::Route;

    struct PhoneCode {
        QString code;
        QDateTime expires;
    };
    struct QrCode {
        bool scanned = false;
        QString token; // given out once the scan is confirmed
    };

    void installRoutes();
    static Route envelope(int code, const QString& msg, const QJsonValue& data = QJsonValue::Null);
    Route sendPhoneCode(const Request& r);
    Route loginPhone(const Request& r);
    Route profile(const Request& r);
    Route newQrCode(const Request& r);
    Route checkQrCode(const Request& r);
    Route updateCheck(const Request& r);
    QString newSession(const QString& phone);

    void loadState();
    void saveState();
    QString statePath() const;

    Options options_;
    QTextStream& console_;
    LoopbackHttpFixture http_;
    std::unique_ptr<AddressBookApi> book_;
    QString apiToken_;
    QHash<QString, PhoneCode> phoneCodes_;
    QHash<qint64, QrCode> qrCodes_;
    qint64 nextQrId_ = 1;
    // Maker-account tokens and the phone each was given for ("" for a scan).
    QHash<QString, QString> sessions_;
    int nextUid_ = 10001;
};
