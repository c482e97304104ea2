#pragma once
// Expansion kit for operations.def. An operation's argument groups form a
// sequence such as (A, TEXT, key)(F, TEXT, k, "canvas"); each BRISKO_<purpose>
// macro below walks that sequence and emits one piece per group. Lists come
// out with a leading comma; BRISKO_STRIP_COMMA removes it where the list
// starts a parameter or argument list.

#define BRISKO_STRIP_COMMA(...) BRISKO_STRIP_COMMA_I(__VA_ARGS__)
#define BRISKO_STRIP_COMMA_I(first, ...) __VA_ARGS__

// Method parameters: the caller's arguments only.
#define BRISKO_PARAMS(args) BRISKO_PARAMS_A args()
#define BRISKO_PARAMS_A(...) __VA_OPT__(BRISKO_PARAMS_ITEM(__VA_ARGS__) BRISKO_PARAMS_B)
#define BRISKO_PARAMS_B(...) __VA_OPT__(BRISKO_PARAMS_ITEM(__VA_ARGS__) BRISKO_PARAMS_A)
#define BRISKO_PARAMS_ITEM(k, ...) BRISKO_PARAMS_ARG_##k(__VA_ARGS__)
#define BRISKO_PARAMS_ARG_A(t, n) , BRISKO_PT_##t n
#define BRISKO_PARAMS_ARG_F(t, n, v)

// Conversion of every argument into its native form, fixed ones from their
// constant, as statements declaring w_<name>.
#define BRISKO_CONVERT(args) BRISKO_CONVERT_A args()
#define BRISKO_CONVERT_A(...) __VA_OPT__(BRISKO_CONVERT_ITEM(__VA_ARGS__) BRISKO_CONVERT_B)
#define BRISKO_CONVERT_B(...) __VA_OPT__(BRISKO_CONVERT_ITEM(__VA_ARGS__) BRISKO_CONVERT_A)
#define BRISKO_CONVERT_ITEM(k, ...) BRISKO_CONVERT_ARG_##k(__VA_ARGS__)
#define BRISKO_CONVERT_ARG_A(t, n) auto w_##n = BRISKO_CV_##t(n);
#define BRISKO_CONVERT_ARG_F(t, n, v) auto w_##n = BRISKO_CV_##t(v);

// Checks of the caller's arguments before any is converted, as statements:
// BRISKO_CK_<type>(name) for each.
#define BRISKO_CHECK(args) BRISKO_CHECK_A args()
#define BRISKO_CHECK_A(...) __VA_OPT__(BRISKO_CHECK_ITEM(__VA_ARGS__) BRISKO_CHECK_B)
#define BRISKO_CHECK_B(...) __VA_OPT__(BRISKO_CHECK_ITEM(__VA_ARGS__) BRISKO_CHECK_A)
#define BRISKO_CHECK_ITEM(k, ...) BRISKO_CHECK_ARG_##k(__VA_ARGS__)
#define BRISKO_CHECK_ARG_A(t, n) BRISKO_CK_##t(n);
#define BRISKO_CHECK_ARG_F(t, n, v)

// The converted arguments, as call arguments.
#define BRISKO_PASS(args) BRISKO_PASS_A args()
#define BRISKO_PASS_A(...) __VA_OPT__(BRISKO_PASS_ITEM(__VA_ARGS__) BRISKO_PASS_B)
#define BRISKO_PASS_B(...) __VA_OPT__(BRISKO_PASS_ITEM(__VA_ARGS__) BRISKO_PASS_A)
#define BRISKO_PASS_ITEM(k, t, n, ...) , w_##n

// Native parameter types.
#define BRISKO_WTYPES(args) BRISKO_WTYPES_A args()
#define BRISKO_WTYPES_A(...) __VA_OPT__(BRISKO_WTYPES_ITEM(__VA_ARGS__) BRISKO_WTYPES_B)
#define BRISKO_WTYPES_B(...) __VA_OPT__(BRISKO_WTYPES_ITEM(__VA_ARGS__) BRISKO_WTYPES_A)
#define BRISKO_WTYPES_ITEM(k, t, n, ...) , BRISKO_WT_##t

// Native parameters with their names.
#define BRISKO_WPARAMS(args) BRISKO_WPARAMS_A args()
#define BRISKO_WPARAMS_A(...) __VA_OPT__(BRISKO_WPARAMS_ITEM(__VA_ARGS__) BRISKO_WPARAMS_B)
#define BRISKO_WPARAMS_B(...) __VA_OPT__(BRISKO_WPARAMS_ITEM(__VA_ARGS__) BRISKO_WPARAMS_A)
#define BRISKO_WPARAMS_ITEM(k, t, n, ...) , BRISKO_WT_##t n

// Native parameter names.
#define BRISKO_WNAMES(args) BRISKO_WNAMES_A args()
#define BRISKO_WNAMES_A(...) __VA_OPT__(BRISKO_WNAMES_ITEM(__VA_ARGS__) BRISKO_WNAMES_B)
#define BRISKO_WNAMES_B(...) __VA_OPT__(BRISKO_WNAMES_ITEM(__VA_ARGS__) BRISKO_WNAMES_A)
#define BRISKO_WNAMES_ITEM(k, t, n, ...) , n

// Argument names as string literals, each followed by a comma.
#define BRISKO_NAMES(args) BRISKO_NAMES_A args()
#define BRISKO_NAMES_A(...) __VA_OPT__(BRISKO_NAMES_ITEM(__VA_ARGS__) BRISKO_NAMES_B)
#define BRISKO_NAMES_B(...) __VA_OPT__(BRISKO_NAMES_ITEM(__VA_ARGS__) BRISKO_NAMES_A)
#define BRISKO_NAMES_ITEM(k, t, n, ...) #n,

// Argument types and fixed flags as string literals: "TEXT", "F:TEXT=canvas".
#define BRISKO_TYPES(args) BRISKO_TYPES_A args()
#define BRISKO_TYPES_A(...) __VA_OPT__(BRISKO_TYPES_ITEM(__VA_ARGS__) BRISKO_TYPES_B)
#define BRISKO_TYPES_B(...) __VA_OPT__(BRISKO_TYPES_ITEM(__VA_ARGS__) BRISKO_TYPES_A)
#define BRISKO_TYPES_ITEM(k, ...) BRISKO_TYPES_ARG_##k(__VA_ARGS__)
#define BRISKO_TYPES_ARG_A(t, n) #t,
#define BRISKO_TYPES_ARG_F(t, n, v) "F:" #t "=" #v,

// Native types of the argument kinds.
#define BRISKO_WT_TEXT wire_uint_8_list*
#define BRISKO_WT_UUID wire_uint_8_list*
#define BRISKO_WT_STRLIST wire_StringList*
#define BRISKO_WT_BOOL bool
#define BRISKO_WT_I32 int32_t
#define BRISKO_WT_USIZE uintptr_t

// UI-side parameter types of the argument kinds.
#define BRISKO_PT_TEXT const QString&
#define BRISKO_PT_UUID const QUuid&
#define BRISKO_PT_STRLIST const QStringList&
#define BRISKO_PT_BOOL bool
#define BRISKO_PT_I32 int
#define BRISKO_PT_USIZE quint64

// Result types of the decoders.
#define BRISKO_RT_unit void
#define BRISKO_RT_String QString
#define BRISKO_RT_opt_String std::optional<QString>
#define BRISKO_RT_bool bool
#define BRISKO_RT_opt_box_autoadd_bool std::optional<bool>
#define BRISKO_RT_i32 int
#define BRISKO_RT_i64 qint64
#define BRISKO_RT_usize quint64
#define BRISKO_RT_f64 double
#define BRISKO_RT_StringList QStringList
#define BRISKO_RT_event_to_ui EventToUI

// What a method of each kind returns.
#define BRISKO_RESULT_ASYNC(d) BriskoCall<BRISKO_RT_##d>
#define BRISKO_RESULT_SYNC(d) BRISKO_RT_##d
#define BRISKO_RESULT_STREAM(d) BriskoStream<BRISKO_RT_##d>

// Native signature of each kind.
#define BRISKO_NSIG_ASYNC(args) void(int64_t BRISKO_WTYPES(args))
#define BRISKO_NSIG_STREAM(args) void(int64_t BRISKO_WTYPES(args))
#define BRISKO_NSIG_SYNC(args) WireSyncReturn(BRISKO_STRIP_COMMA(BRISKO_WTYPES(args)))
