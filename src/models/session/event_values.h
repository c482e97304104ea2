#pragma once

#include <QVariant>

#include <optional>

// Values inside core events are mostly texts; these read them as numbers
// whichever way the core wrote them, and answer none for anything else.
namespace eventValues {

// An integer, or a text that is one; 12.0 counts, 12.5 and "12a" do not.
std::optional<qint64> integer(const QVariant& v);
// A finite real, or a text that is one.
std::optional<double> real(const QVariant& v);
// "true" is true, every other text false; a JSON boolean as it is.
bool flag(const QVariant& v);

} // namespace eventValues
