/*
 * Answers, on a loopback HTTP fixture, the requests the client makes of its configuration, account
 * and update servers: phone-code and QR-code sign-in, a profile, an update offer, the address book
 * and pictures. The constructor loads or creates the persistent API token, builds the address-book
 * API on it, restores the stored book and installs the routes, all before listen is called. Phone
 * codes, sessions and QR codes live only in memory and are gone after a restart. The token and the
 * book are kept in servers.json, which saveState rewrites whole. Every request first passes a gate
 * that answers 403 unless its Host header names a loopback host.
 */
#include "standin_servers.h"

#include "qr_picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QVersionNumber>

namespace {

// Limits on a request body, on servers.json and on the update package read into memory.
constexpr qint64 kMaxRequestBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxStateFile = 64 * 1024 * 1024;
constexpr qint64 kMaxPackage = 1024LL * 1024 * 1024;
constexpr int kPhoneCodeMinutes = 5;
constexpr int kKeptQrCodes = 64;

// Hex from the system generator gives two characters per byte, so randomHex(16) is 32 characters.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An absent key gives an empty string, so handlers treat a missing parameter like an empty one.
QString value(const LoopbackHttpFixture::Request& r, const char* key)
{
    return r.query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Only what a program of this computer sends to the loopback address: a
// page of some other site that a browser was led to this port names its
// own host instead.
bool loopbackHost(const QByteArray& hostHeader)
{
    QString host = QString::fromLatin1(hostHeader).trimmed();
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else {
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            host.truncate(colon);
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // An empty or missing Host header gives a null address and is refused.
    return !address.isNull() && address.isLoopback();
}

// A 96 × 96 blue square with a white 40 × 40 square in the middle. The avatar route builds it
// once, when the route is installed.
QByteArray avatarPng()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(0x3d, 0x7e, 0xff));
    for (int y = 28; y < 68; ++y)
        for (int x = 28; x < 68; ++x)
            image.setPixel(x, y, qRgb(0xff, 0xff, 0xff));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

StandinServers::StandinServers(Options options, QTextStream& console, QObject* parent) :
    QObject(parent), options_(std::move(options)), console_(console)
{
    http_.setRecording(false);
    http_.setMaxRequestBytes(kMaxRequestBytes);
    // Must come before book_ is made, because AddressBookApi is given apiToken_.
    loadState();
    book_ = std::make_unique<AddressBookApi>(http_, apiToken_, QByteArray(R"({"name":"demo","status":1})"));
    // The file is read again for the book because book_ did not exist while loadState ran. A
    // missing or oversized file leaves the book as AddressBookApi starts it.
    QFile saved(statePath());
    if (saved.open(QIODevice::ReadOnly) && saved.size() <= kMaxStateFile)
        book_->book = QJsonDocument::fromJson(saved.read(kMaxStateFile)).object().value(QStringLiteral("book")).toString().toUtf8();
    installRoutes();
}

StandinServers::~StandinServers() = default;

bool StandinServers::listen(quint16 port, QString* error)
{
    // A port that is taken is only reported, and any free port is taken below instead. Port 0 goes
    // straight there.
    if (port != 0 && !http_.listen(port)) {
        console_ << "[servers] port " << port << " of 127.0.0.1 is not free (" << http_.errorString()
                 << "); taking another one" << Qt::endl;
    }
    // A nonzero port() means the first listen succeeded.
    if (!http_.port() && !http_.listen(0)) {
        *error = http_.errorString();
        return false;
    }
    console_ << "[servers] serving on " << base().toString() << Qt::endl;
    return true;
}

QUrl StandinServers::base() const
{
    return http_.url();
}

QString StandinServers::statePath() const
{
    return options_.stateDir + QStringLiteral("/servers.json");
}

void StandinServers::loadState()
{
    QDir().mkpath(options_.stateDir);
    QFile::setPermissions(options_.stateDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(statePath());
    if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxStateFile)
        apiToken_ = QJsonDocument::fromJson(f.read(kMaxStateFile)).object().value(QStringLiteral("api_token")).toString();
    // A missing, unreadable or tokenless file gets a new random token, saved at once so that later
    // starts and --forget-client see the same token.
    if (apiToken_.isEmpty()) {
        apiToken_ = randomHex(16);
        saveState();
    }
}

void StandinServers::saveState()
{
    QSaveFile f(statePath());
    // A file that cannot be opened is skipped without a message, and the token then lasts only for
    // this run.
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QJsonObject o {{QStringLiteral("api_token"), apiToken_}};
    // During the first loadState book_ is still null, so the file then holds only the token.
    if (book_)
        o.insert(QStringLiteral("book"), QString::fromUtf8(book_->book));
    f.write(QJsonDocument(o).toJson());
    if (!f.commit())
        console_ << "[servers] cannot write " << statePath() << Qt::endl;
}

// Every API answer has this shape. Here code 0 means success and 1 failure, with msg the text
// shown to the user.
StandinServers::Route StandinServers::envelope(int code, const QString& msg, const QJsonValue& data)
{
    return LoopbackHttpFixture::json(compact({{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}}));
}

void StandinServers::installRoutes()
{
    // nullopt lets the request go on to its route. Any other value is sent as the answer.
    http_.setGate([](const Request& r) -> std::optional<Route> {
        if (loopbackHost(r.header("host")))
            return std::nullopt;
        Route refused;
        refused.status = 403;
        return refused;
    });
    // The configuration server names no rendezvous server: the client keeps
    // the servers it was pointed at.
    http_.setRoute(QStringLiteral("/api/config"), LoopbackHttpFixture::json(R"({"list":[]})"));
    http_.setRoute(QStringLiteral("/api/report/online"), envelope(0, QStringLiteral("ok")));
    http_.setHandler(QStringLiteral("/api/sms"), [this](const Request& r) { return sendPhoneCode(r); });
    http_.setHandler(QStringLiteral("/api/login_phone"), [this](const Request& r) { return loginPhone(r); });
    http_.setHandler(QStringLiteral("/api/mem_profile"), [this](const Request& r) { return profile(r); });
    http_.setHandler(QStringLiteral("/api/ewm"), [this](const Request& r) { return newQrCode(r); });
    http_.setHandler(QStringLiteral("/api/getToken"), [this](const Request& r) { return checkQrCode(r); });
    http_.setHandler(QStringLiteral("/api/config/update"), [this](const Request& r) { return updateCheck(r); });
    // A missing or non-numeric id reads as 0, and any id draws a picture whether or not such a
    // code was handed out.
    http_.setHandler(QStringLiteral("/standin/qr.png"), [](const Request& r) {
        Route picture;
        picture.body = qrPicturePng(value(r, "id").toLongLong());
        picture.contentType = "image/png";
        return picture;
    });
    // Asked for by the home page once the account shows as signed in.
    http_.setHandler(QStringLiteral("/standin/avatar.png"), [this, png = avatarPng()](const Request&) {
        console_ << "[servers] avatar sent" << Qt::endl;
        Route avatar;
        avatar.body = png;
        avatar.contentType = "image/png";
        return avatar;
    });
    http_.setHandler(QStringLiteral("/standin/scan"), [this](const Request& r) {
        // Any method but POST gets 405 with an empty body.
        if (r.method != "POST")
            return Route {405, {}, {}, {}, 0, false, LoopbackHttpFixture::Fault::None, {}};
        return LoopbackHttpFixture::json(compact({{QStringLiteral("confirmed"), confirmQrScans()}}));
    });
    // The package is read once, here. A file that cannot be read or is over 1 GiB is still served,
    // with an empty body.
    if (!options_.updatePackage.isEmpty()) {
        QFile package(options_.updatePackage);
        Route zip;
        if (package.open(QIODevice::ReadOnly) && package.size() <= kMaxPackage)
            zip.body = package.read(kMaxPackage);
        else
            console_ << "[servers] cannot read the update package " << options_.updatePackage << Qt::endl;
        zip.contentType = "application/zip";
        http_.setHandler(QStringLiteral("/standin/updatePack.zip"), [this, zip](const Request&) {
            console_ << "[servers] update package sent" << Qt::endl;
            return zip;
        });
    }
    // The address book the client pushed is kept for the next start.
    connect(&http_, &LoopbackHttpFixture::requestRecorded, this, [this](const QString& path) {
        if (path != QLatin1String("/api/ab") || book_->pushedBooks.isEmpty())
            return;
        book_->pushedBooks.clear();
        saveState();
        console_ << "[servers] address book stored" << Qt::endl;
    });
}

StandinServers::Route StandinServers::sendPhoneCode(const Request& r)
{
    const QString phone = value(r, "phone");
    // A phone number must be 1 to 32 characters, with no other check.
    if (phone.isEmpty() || phone.size() > 32)
        return envelope(1, QStringLiteral("请输入正确手机号"));
    // bounded excludes the upper end, so the code has six digits, from 100000 to 999999.
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    // A new request for the same phone replaces the earlier code, which stops working.
    phoneCodes_.insert(phone, {code, QDateTime::currentDateTimeUtc().addSecs(60 * kPhoneCodeMinutes)});
    // Nothing is sent: the code is for the person at this console.
    console_ << "[servers] SMS code for " << phone << ": " << code << Qt::endl;
    return envelope(0, QStringLiteral("验证码已发送"));
}

StandinServers::Route StandinServers::loginPhone(const Request& r)
{
    const QString phone = value(r, "phone");
    const auto it = phoneCodes_.constFind(phone);
    // A wrong code leaves the stored one in place for another try until it expires. A correct one
    // is removed below, so each code signs in once.
    if (it == phoneCodes_.constEnd() || it->code != value(r, "code") || it->expires < QDateTime::currentDateTimeUtc())
        return envelope(1, QStringLiteral("验证码错误或已过期"));
    phoneCodes_.remove(phone);
    console_ << "[servers] signed in by phone: " << phone << Qt::endl;
    return envelope(0, QStringLiteral("登录成功"), QJsonObject {{QStringLiteral("token"), newSession(phone)}});
}

QString StandinServers::newSession(const QString& phone)
{
    // The token maps to the phone that signed in. An empty phone marks a session from a QR scan.
    const QString token = randomHex(16);
    sessions_.insert(token, phone);
    return token;
}

StandinServers::Route StandinServers::profile(const Request& r)
{
    const QString token = value(r, "token");
    if (!sessions_.contains(token))
        return envelope(1, QStringLiteral("登录已失效"));
    const QString phone = sessions_.value(token);
    // A phone ending in 1234 gets "用户1234". A QR session, having no phone, gets the fixed
    // scan-user name.
    const QString name = phone.isEmpty() ? QStringLiteral("扫码用户") : QStringLiteral("用户") + phone.right(4);
    // nextUid_ grows on every call, so the same session gets a new uid on each profile request.
    return envelope(0, QStringLiteral("ok"),
                    QJsonObject {{QStringLiteral("uid"), nextUid_++},
                                 {QStringLiteral("nickname"), name},
                                 {QStringLiteral("avatar"), base().toString() + QStringLiteral("/standin/avatar.png")},
                                 {QStringLiteral("bind_phone"), phone},
                                 {QStringLiteral("has_password"), false},
                                 {QStringLiteral("reg_type"), phone.isEmpty() ? 2 : 1}});
}

StandinServers::Route StandinServers::newQrCode(const Request&)
{
    // Ids only grow, and each new code removes the one 64 ids older, so at most 64 codes are kept.
    // For example, handing out id 100 drops id 36.
    const qint64 id = nextQrId_++;
    qrCodes_.insert(id, {});
    qrCodes_.remove(id - kKeptQrCodes);
    if (options_.qrConfirmMs >= 0) {
        console_ << "[servers] QR code " << id << " handed out; its scan is confirmed in "
                 << options_.qrConfirmMs / 1000.0 << " s" << Qt::endl;
        // The timer belongs to this object. A code already dropped by then is skipped, and a code
        // already scanned is left as it is.
        QTimer::singleShot(options_.qrConfirmMs, this, [this, id] {
            auto it = qrCodes_.find(id);
            if (it != qrCodes_.end() && !it->scanned) {
                it->scanned = true;
                console_ << "[servers] QR code " << id << " scanned" << Qt::endl;
            }
        });
    } else {
        console_ << "[servers] QR code " << id << " handed out; confirm its scan with: vantiro-servers --scan"
                 << Qt::endl;
    }
    return envelope(0, QString(),
                    QJsonObject {{QStringLiteral("url"), base().toString() + QStringLiteral("/standin/qr.png?id=") + QString::number(id)},
                                 {QStringLiteral("ewm_id"), id}});
}

int StandinServers::confirmQrScans()
{
    int n = 0;
    for (auto it = qrCodes_.begin(); it != qrCodes_.end(); ++it) {
        // Codes already scanned, or that already gave out a token, are neither marked again nor
        // counted.
        if (!it->scanned && it->token.isEmpty()) {
            it->scanned = true;
            ++n;
        }
    }
    console_ << "[servers] confirmed the scan of " << n << " QR code(s)" << Qt::endl;
    return n;
}

StandinServers::Route StandinServers::checkQrCode(const Request& r)
{
    // A missing or non-numeric temporary_id reads as 0, which matches a code only if id 0 was
    // handed out and is still kept.
    auto it = qrCodes_.find(value(r, "temporary_id").toLongLong());
    if (it == qrCodes_.end())
        return envelope(1, QStringLiteral("二维码已失效"));
    if (!it->scanned)
        return envelope(1, QStringLiteral("等待扫码"));
    // The first poll after the scan opens a session, and later polls for the same code return that
    // same token.
    if (it->token.isEmpty())
        it->token = newSession(QString());
    return envelope(0, QString(), QJsonObject {{QStringLiteral("token"), it->token}});
}

StandinServers::Route StandinServers::updateCheck(const Request& r)
{
    if (options_.updatePackage.isEmpty())
        return envelope(1, QStringLiteral("已是最新版本"));
    // As the maker's servers decide: only a client older than the package
    // is offered it, so that the program the package installed is offered
    // it no more. A client that names no version counts as older, and a
    // package version that is none is offered to every client.
    const QVersionNumber current = QVersionNumber::fromString(value(r, "curr_ver"));
    const QVersionNumber offered = QVersionNumber::fromString(options_.updateVersion);
    const QString from = current.isNull() ? QStringLiteral("a client of no version") : current.toString();
    // With version 9.9.9 offered, a client at 1.2.3 compares below it and is offered the package,
    // while a client at 9.9.9 or above is told it is up to date. A missing or unparsable version
    // on either side skips the comparison, and the package is offered.
    if (!current.isNull() && !offered.isNull() && QVersionNumber::compare(current, offered) >= 0) {
        console_ << "[servers] update check from " << from << ": up to date" << Qt::endl;
        return envelope(1, QStringLiteral("已是最新版本"));
    }
    console_ << "[servers] update check from " << from << ": " << options_.updateVersion << " offered" << Qt::endl;
    return envelope(0, QString(),
                    QJsonObject {{QStringLiteral("url"), base().toString() + QStringLiteral("/standin/updatePack.zip")},
                                 {QStringLiteral("ver"), options_.updateVersion},
                                 {QStringLiteral("force_upgrade"), false},
                                 {QStringLiteral("updateDetails"), QStringLiteral("演示用的更新包")}});
}
