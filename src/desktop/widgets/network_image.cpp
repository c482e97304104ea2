#include "network_image.h"

#include "my_http_overrides.h"
#include "outside_image.h"
#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

NetworkImage::NetworkImage(QSize size, bool circle, QWidget* parent) :
    QLabel(parent), circle_(circle)
{
    setFixedSize(size);
    setAlignment(Qt::AlignCenter);
}

NetworkImage::~NetworkImage()
{
    if (reply_)
        reply_->abort();
}

void NetworkImage::setUrl(const QUrl& url)
{
    if (url == url_)
        return;
    url_ = url;
    if (reply_)
        reply_->abort();
    clear();
    if (!url.isValid() || url.isEmpty())
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    // Pictures come as they are; the client would inflate a gzip body
    // without a bound.
    request.setRawHeader("Accept-Encoding", "identity");
    // Made with the first address: making one loads the network bearer
    // plugins, which the page this label sits on need not wait for.
    if (!network_)
        network_ = MyHttpOverrides::newClient(this);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    ReplyLimit::watch(reply, OutsideImage::kMaxBytes);
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        const std::optional<QImage> image = OutsideImage::decode(reply->readAll());
        if (!image)
            return; // not a picture, or one too large to take
        QPixmap scaled = QPixmap::fromImage(*image).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (circle_) {
            QPixmap round(scaled.size());
            round.fill(Qt::transparent);
            QPainter p(&round);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addEllipse(round.rect());
            p.setClipPath(clip);
            p.drawPixmap(0, 0, scaled);
            p.end();
            scaled = round;
        }
        setPixmap(scaled);
        emit loaded();
    });
}
