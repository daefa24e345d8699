#pragma once

#include "convert/value_converter.hpp"
#include "json/value.hpp"

namespace tarvex_jsrt::convert {

/// How deep a script value may nest before it is refused, so a cyclic object cannot recurse
/// without end.
constexpr std::size_t kMaxNeutralTreeDepth = 128;

/// Takes a script value apart into a neutral tree for readers that try several shapes in turn:
/// booleans and strings as themselves; a Number that is an integer from 0 to 4294967295 as an
/// unsigned integer, one from -2147483648 to -1 as a signed integer, any other Number (and
/// every BigInt) as a float; an Array element by element (holes as null); any other object by
/// its own enumerable string keys in property order. Everything else (null, undefined,
/// symbols) is null. Getters and proxy traps run; one that throws leaves its exception pending.
[[nodiscard]] Converted<tarvex_platform::json::Value> read_neutral_tree(const Scope& scope,
                                                                        v8::Local<v8::Value> value);

} // namespace tarvex_jsrt::convert
