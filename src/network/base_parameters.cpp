#include "base_parameters.h"

#ifndef VANTIRO_VERSION
#define VANTIRO_VERSION "1.0.0.0"
#endif

QString programVersion()
{
    return QStringLiteral(VANTIRO_VERSION);
}

QCoro::Task<QueryItems> baseParameters()
{
    co_return QueryItems {
        {QStringLiteral("os"), QStringLiteral("1")},
        {QStringLiteral("soft_id"), QStringLiteral("parvex_win")},
        {QStringLiteral("curr_ver"), programVersion()},
        {QStringLiteral("device_id"), QStringLiteral("1")},
    };
}
