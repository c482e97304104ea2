#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The operations of operations.def as data, for diagnostics and for checks
// that walk every operation.
struct OperationInfo {
    enum class Kind { Async,
                      Sync,
                      Stream };
    QString method; // BriskoImpl method, "mainGetOption"
    QString exportName; // native export, "wire_main_get_option"
    Kind kind;
    QString decoder; // "String" for wire2api_String
    QStringList argNames;
    // "TEXT", "UUID", ...; a fixed argument as "F:TEXT=\"canvas\"".
    QStringList argTypes;
};

class OperationTable {
public:
    static const std::vector<OperationInfo>& all();
    static const OperationInfo* find(const QString& method);
};
