#pragma once

#include <QString>

// The kind of session an FFI was started for.
enum class ConnType { defaultConn,
                      fileTransfer,
                      portForward };

// "ConnType.defaultConn" and so on: the text form other code compares with.
inline QString connTypeName(ConnType t)
{
    switch (t) {
    case ConnType::defaultConn:
        return QStringLiteral("ConnType.defaultConn");
    case ConnType::fileTransfer:
        return QStringLiteral("ConnType.fileTransfer");
    case ConnType::portForward:
        return QStringLiteral("ConnType.portForward");
    }
    return {};
}
