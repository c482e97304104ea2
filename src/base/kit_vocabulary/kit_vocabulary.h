/*
 * Makes each entry of kit_vocabulary.def a QString constant in the namespace of its kind. The def
 * file is included four times, and before each inclusion only the matching macro expands to a
 * definition while the other three expand to nothing. The texts themselves live only in the def
 * file.
 */
#pragma once

#include <QString>

// The names of kit_vocabulary.def as constants: kit::key::type is "t",
// kit::frame::reply is "reply", kit::call::newRemoteDesktop is
// "new_remote_desktop", kit::control::setFrame is "setFrame".
namespace kit {

namespace key {
// inline lets this header be included in many source files while each constant still has a single
// definition.
#define VANTIRO_KIT_KEY(name, text) inline const QString name = QStringLiteral(text);
#define VANTIRO_KIT_FRAME(name, text)
#define VANTIRO_KIT_CALL(name, text)
#define VANTIRO_KIT_CONTROL(name, text)
#include "kit_vocabulary.def"
#undef VANTIRO_KIT_KEY
#undef VANTIRO_KIT_FRAME
#undef VANTIRO_KIT_CALL
#undef VANTIRO_KIT_CONTROL
} // namespace key

namespace frame {
// The #undefs after each inclusion let the next namespace define the four macros anew without
// clashing.
#define VANTIRO_KIT_KEY(name, text)
#define VANTIRO_KIT_FRAME(name, text) inline const QString name = QStringLiteral(text);
#define VANTIRO_KIT_CALL(name, text)
#define VANTIRO_KIT_CONTROL(name, text)
#include "kit_vocabulary.def"
#undef VANTIRO_KIT_KEY
#undef VANTIRO_KIT_FRAME
#undef VANTIRO_KIT_CALL
#undef VANTIRO_KIT_CONTROL
} // namespace frame

namespace call {
#define VANTIRO_KIT_KEY(name, text)
#define VANTIRO_KIT_FRAME(name, text)
// In this pass only call entries produce constants, so names of other kinds never appear in
// kit::call.
#define VANTIRO_KIT_CALL(name, text) inline const QString name = QStringLiteral(text);
#define VANTIRO_KIT_CONTROL(name, text)
#include "kit_vocabulary.def"
#undef VANTIRO_KIT_KEY
#undef VANTIRO_KIT_FRAME
#undef VANTIRO_KIT_CALL
#undef VANTIRO_KIT_CONTROL
} // namespace call

namespace control {
#define VANTIRO_KIT_KEY(name, text)
#define VANTIRO_KIT_FRAME(name, text)
#define VANTIRO_KIT_CALL(name, text)
// The last pass makes the control names; after its #undefs none of the four macros stays defined
// for code that includes this header.
#define VANTIRO_KIT_CONTROL(name, text) inline const QString name = QStringLiteral(text);
#include "kit_vocabulary.def"
#undef VANTIRO_KIT_KEY
#undef VANTIRO_KIT_FRAME
#undef VANTIRO_KIT_CALL
#undef VANTIRO_KIT_CONTROL
} // namespace control

} // namespace kit
