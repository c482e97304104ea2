/*
 * Completes at once with four fixed pairs in this order; only curr_ver varies, with the program
 * version.
 */
#include "base_parameters.h"

#include "program_version.h"

QCoro::Task<QueryItems> baseParameters()
{
    co_return QueryItems {
        {QStringLiteral("os"), QStringLiteral("1")},
        {QStringLiteral("soft_id"), QStringLiteral("parvex_win")},
        {QStringLiteral("curr_ver"), programVersion()},
        {QStringLiteral("device_id"), QStringLiteral("1")},
    };
}
