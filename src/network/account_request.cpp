/*
 * Builds an account request's address from the flags it carries and its own parameters.
 */
#include "account_request.h"

#include "account_api.h"
#include "account_api_error.h"
#include "base_parameters.h"

AccountRequest::AccountRequest(const AccountApi& api, QString path, int carries) :
    api_(api), path_(std::move(path)), carries_(carries)
{
}

QCoro::Task<QUrl> AccountRequest::generateURL() const
{
    QueryItems items;
    if (carries_ & BaseParameters)
        items = co_await baseParameters();
    QString machine;
    // The machine code is checked before the channel code, so with both missing only the machine
    // error is thrown; an unread value stays "".
    if (carries_ & MachineCodeValue) {
        const auto code = api_.machineCode().generateCode();
        if (!code)
            throw AccountApiError(QStringLiteral("机器码不能为空"));
        machine = *code;
    }
    QString source;
    if (carries_ & ChannelCode) {
        const auto s = api_.machineCode().getAppSource();
        if (!s)
            throw AccountApiError(QStringLiteral("渠道码不能为空"));
        source = *s;
    }
    // The request's own parameters follow the base ones in the query.
    items += ownParameters(machine, source);
    co_return api_.endpoint().url(path_, items);
}
