/*
 * Turns each BRISKO_OP entry of operations.def into an OperationInfo record, building the list
 * once on the first call to all(). find() looks a method up by scanning that list.
 */
#include "operation_table.h"

#include "operation_macros.h"

namespace {

// Any kind text other than "ASYNC" or "SYNC" is taken as Stream.
OperationInfo::Kind kindOf(const char* kind)
{
    const QLatin1String k(kind);
    if (k == QLatin1String("ASYNC"))
        return OperationInfo::Kind::Async;
    if (k == QLatin1String("SYNC"))
        return OperationInfo::Kind::Sync;
    return OperationInfo::Kind::Stream;
}

// Null items are skipped, so the nullptr that ends each braced list never reaches the result.
QStringList listOf(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) {
        if (item)
            out.append(QString::fromUtf8(item));
    }
    return out;
}

std::vector<OperationInfo> build()
{
    std::vector<OperationInfo> ops;
// BRISKO_NAMES and BRISKO_TYPES leave a trailing comma, so the nullptr closes the list, even for
// an operation with no arguments.
#define BRISKO_OP(kind, method, exp, decoder, args)                                                    \
    ops.push_back(OperationInfo {QStringLiteral(#method), QStringLiteral("wire_" #exp), kindOf(#kind), \
                                 QStringLiteral(#decoder), listOf({BRISKO_NAMES(args) nullptr}),       \
                                 listOf({BRISKO_TYPES(args) nullptr})});
#include "operations.def"
#undef BRISKO_OP
    return ops;
}

} // namespace

const std::vector<OperationInfo>& OperationTable::all()
{
    static const std::vector<OperationInfo> ops = build();
    return ops;
}

const OperationInfo* OperationTable::find(const QString& method)
{
    // Returns the first match; the pointer stays valid because the static list is never changed.
    for (const OperationInfo& op : all()) {
        if (op.method == method)
            return &op;
    }
    return nullptr;
}
