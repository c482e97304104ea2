#pragma once

#include "account_context.h"
#include "observable.h"

#include <QWidget>

class NetworkImage;
class QrLoginModel;

// The QR-code tab: the code's picture in a framed square and the hint to
// scan it. Its model asks for the code and polls; both end with the panel.
class WeChatCodePanel : public QWidget {
    Q_OBJECT
public:
    explicit WeChatCodePanel(AccountContext context, QWidget* parent = nullptr);
    ~WeChatCodePanel() override;

    QrLoginModel* model() const { return model_; }

private:
    QrLoginModel* model_;
    NetworkImage* image_;
    int itemSub_ = 0;
};
