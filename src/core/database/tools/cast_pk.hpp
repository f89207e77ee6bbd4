#pragma once

// The coercion of primary-key values: Python's int() over text, UUIDs and
// integers kept.
//
// Threads: any; no state. Errors: ValueError with the texts below.

#include "core/utils/value.hpp"

namespace core::database::tools::cast_pk {

// A UUID or an integer (a boolean too: Python's bool is an int) is returned
// unchanged; text is read as Python's int(text) reads it in base 10 (white
// space around it, a sign, single "_" between digits: " 1_0 " is 10), also
// when it holds a UUID, failing with int()'s ValueError ("invalid literal for
// int() with base 10: 'abc'"); any other value fails with ValueError
// "Unsupported primary key type: <class 'float'>" (its type's name).
utils::value::Value cast_pk(const utils::value::Value& pk);

}  // namespace core::database::tools::cast_pk
