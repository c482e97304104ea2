#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// A picture loaded from an address (the QR code, the account's avatar),
// scaled into the label's size and optionally clipped to a circle. Stays
// empty while there is no address or the picture does not load.
class NetworkImage : public QLabel {
    Q_OBJECT
public:
    explicit NetworkImage(QSize size, bool circle = false, QWidget* parent = nullptr);
    ~NetworkImage() override;

    void setUrl(const QUrl& url);
    const QUrl& url() const { return url_; }
    bool hasImage() const { return !pixmap(Qt::ReturnByValue).isNull(); }

signals:
    void loaded();

private:
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
    bool circle_;
};
