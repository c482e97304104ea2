#pragma once
// Expansion kit for the operations table on the core's side: each macro
// walks an operation's argument groups, (A, TYPE, name) or
// (F, TYPE, name, value); a fixed argument arrives like any other.

#define TESSARO_STRIP_COMMA(...) TESSARO_STRIP_COMMA_I(__VA_ARGS__)
#define TESSARO_STRIP_COMMA_I(first, ...) __VA_ARGS__

// Native parameters with names, with a leading comma.
#define TESSARO_PARAMS(args) TESSARO_PARAMS_A args()
#define TESSARO_PARAMS_A(...) __VA_OPT__(TESSARO_PARAMS_ITEM(__VA_ARGS__) TESSARO_PARAMS_B)
#define TESSARO_PARAMS_B(...) __VA_OPT__(TESSARO_PARAMS_ITEM(__VA_ARGS__) TESSARO_PARAMS_A)
#define TESSARO_PARAMS_ITEM(k, t, n, ...) , TESSARO_WT_##t n

// Statements copying every argument into `call`.
#define TESSARO_TAKE(args) TESSARO_TAKE_A args()
#define TESSARO_TAKE_A(...) __VA_OPT__(TESSARO_TAKE_ITEM(__VA_ARGS__) TESSARO_TAKE_B)
#define TESSARO_TAKE_B(...) __VA_OPT__(TESSARO_TAKE_ITEM(__VA_ARGS__) TESSARO_TAKE_A)
#define TESSARO_TAKE_ITEM(k, t, n, ...) call.args.push_back(take_##t(QByteArrayLiteral(#n), n));

// The number of arguments.
#define TESSARO_COUNT(args) (0 TESSARO_COUNT_A args())
#define TESSARO_COUNT_A(...) __VA_OPT__(+1 TESSARO_COUNT_B)
#define TESSARO_COUNT_B(...) __VA_OPT__(+1 TESSARO_COUNT_A)

#define TESSARO_WT_TEXT wire_uint_8_list*
#define TESSARO_WT_UUID wire_uint_8_list*
#define TESSARO_WT_STRLIST wire_StringList*
#define TESSARO_WT_BOOL bool
#define TESSARO_WT_I32 int32_t
#define TESSARO_WT_USIZE uintptr_t

#define TESSARO_RESULT_unit ResultType::Unit
#define TESSARO_RESULT_String ResultType::String
#define TESSARO_RESULT_opt_String ResultType::OptString
#define TESSARO_RESULT_bool ResultType::Bool
#define TESSARO_RESULT_opt_box_autoadd_bool ResultType::OptBool
#define TESSARO_RESULT_i32 ResultType::I32
#define TESSARO_RESULT_i64 ResultType::I64
#define TESSARO_RESULT_usize ResultType::Usize
#define TESSARO_RESULT_f64 ResultType::F64
#define TESSARO_RESULT_StringList ResultType::StringList
#define TESSARO_RESULT_event_to_ui ResultType::EventToUi
