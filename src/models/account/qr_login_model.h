#pragma once

#include "account_context.h"
#include "observable.h"
#include "wx_qr_code_item.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

// The QR-code tab: asks for a code, polls every 5 s whether it was
// scanned, and replaces it 300 s after it appeared (59 polls per code).
// A poll that finds a token signs in. Going away stops the polls.
class QrLoginModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;
    static constexpr int kLifetimeSeconds = 300;

    explicit QrLoginModel(AccountContext context, QObject* parent = nullptr);
    ~QrLoginModel() override;

    rx::Observable<WxQRCodeItem> item;
    int elapsedSeconds() const { return elapsed_; }
    bool polling() const;

    // Runs when the tab is shown.
    void start();
    QCoro::Task<> requestQRCode();
    QCoro::Task<> requestCheckWXLogin();

private:
    void onTick();

    AccountContext context_;
    void stopPoll();

    int poll_ = 0;
    int elapsed_ = 0;
};
