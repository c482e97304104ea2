#pragma once

#include "query_items.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class AccountApi;

// One account request: its path and its own inputs. generateURL takes the
// base parameters, reads the machine code and the channel code where the
// request carries them (either missing stops it with "机器码不能为空" or
// "渠道码不能为空"), appends the request's own parameters and builds the
// address. The request must outlive the task.
class AccountRequest {
public:
    virtual ~AccountRequest() = default;

    const QString& path() const { return path_; }
    QCoro::Task<QUrl> generateURL() const;

protected:
    enum Carries {
        BaseParameters = 1,
        MachineCodeValue = 2,
        ChannelCode = 4,
        All = BaseParameters | MachineCodeValue | ChannelCode,
    };
    AccountRequest(const AccountApi& api, QString path, int carries = All);

    // The parameters after the base ones; machine and source are "" for a
    // request that does not read them.
    virtual QueryItems ownParameters(const QString& machine, const QString& source) const = 0;

private:
    const AccountApi& api_;
    QString path_;
    int carries_;
};
