#pragma once

#include "core/utils/errors.hpp"

namespace core::utils::pysource {

using core::utils::Error;
using core::utils::ValueError;

// Source text that Python 3.11 would not compile into a module: a decoding
// error, a token error or a syntax error, with a message in Python's words
// where there is one.
VXL_DEFINE_ERROR(SyntaxError, Error);

// A value that is not a literal as ast.literal_eval reads it.
VXL_DEFINE_ERROR(NonLiteralError, ValueError);

}  // namespace core::utils::pysource
