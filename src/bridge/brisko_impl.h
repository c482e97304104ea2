#pragma once

#include "bridge_error.h"
#include "brisko_call.h"
#include "brisko_stream.h"
#include "brisko_wire.h"
#include "event_to_ui.h"
#include "message_value.h"
#include "operation_macros.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BriskoPlatform;

// The binding of the core's operations: one method per operation of
// operations.def, named as there.
//   async  methods return a BriskoCall<T> (see brisko_call.h); the export
//          is called at once and co_await gives the decoded reply on the UI
//          loop, or throws BridgeError.
//   sync   methods block until the core returns and give T, or throw
//          BridgeError ("EXECUTE_SYNC" when the core reports a failure,
//          "EXECUTE_SYNC_ABORT" when the call or its return broke).
//   stream methods return a BriskoStream<T> (see brisko_stream.h).
// Arguments are converted when the method is called. A default-constructed
// BriskoImpl is unbound: every operation fails with NOT_INITIALIZED.
class BriskoImpl {
public:
    using SymbolLookup = BriskoWire::SymbolLookup;

    BriskoImpl();
    // Creates the BriskoWire over `lookup` and the BriskoPlatform around it,
    // which registers the post function with the core. Throws BridgeError
    // when the process has a bound BriskoImpl already or the core lacks
    // store_post_object.
    explicit BriskoImpl(SymbolLookup lookup);
    BriskoImpl(BriskoImpl&& other) noexcept;
    BriskoImpl& operator=(BriskoImpl&& other) noexcept;
    ~BriskoImpl();

    bool isBound() const { return bool(platform_); }
    BriskoPlatform* platform() const { return platform_.get(); }

#define BRISKO_OP(kind, method, exp, decoder, args) \
    BRISKO_RESULT_##kind(decoder) method(BRISKO_STRIP_COMMA(BRISKO_PARAMS(args)));
#include "operations.def"
#undef BRISKO_OP

    // Result decoders; each throws BridgeError(TYPE_ERROR) for a value of
    // another kind.
    static void wire2api_unit(const MessageValue& raw);
    static QString wire2api_String(const MessageValue& raw);
    static std::optional<QString> wire2api_opt_String(const MessageValue& raw);
    static bool wire2api_bool(const MessageValue& raw);
    static std::optional<bool> wire2api_opt_box_autoadd_bool(const MessageValue& raw);
    static int wire2api_i32(const MessageValue& raw);
    static qint64 wire2api_i64(const MessageValue& raw);
    static quint64 wire2api_usize(const MessageValue& raw);
    static double wire2api_f64(const MessageValue& raw);
    static QStringList wire2api_StringList(const MessageValue& raw);
    // [0, text] is an event, [1] a frame; anything else fails "unreachable".
    static EventToUI wire2api_event_to_ui(const MessageValue& raw);

private:
    BriskoPlatform& requirePlatform() const;

    std::unique_ptr<BriskoPlatform> platform_;
};
