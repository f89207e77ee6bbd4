// str: texts and text enumeration members (lax: also valid UTF-8 bytes),
// within their length bounds in code points.

#include "core/utils/validation/scalars.hpp"

#include "core/utils/text.hpp"
#include "core/utils/validation/scalars_detail.hpp"

namespace core::utils::validation {

using namespace detail;

// Texts and str-enum members pass in strict mode too; bytes are taken only in lax mode and never
// from JSON, where they end in string_type.
bool validate_str(Run& run, const Value& in, const StrOptions& o, std::string& out) {
  const std::string* text = text_of(in);
  if (text) {
    out = *text;
  } else if (in.is_bytes() && !o.strict && !run.json()) {
    if (!is_valid_utf8(in.as_bytes())) {
      run.fail("string_unicode", in);
      return false;
    }
    out = in.as_bytes();
  } else {
    run.fail("string_type", in);
    return false;
  }
  // Counting walks the whole text, so it is done only when a bound is set. "é" as one code point
  // takes two bytes but counts as 1.
  if (o.min_length || o.max_length) {
    const std::size_t n = code_point_length(out);
    if (o.min_length && n < *o.min_length) {
      run.fail("string_too_short", in, {{"min_length", Value(static_cast<std::int64_t>(*o.min_length))}});
      return false;
    }
    if (o.max_length && n > *o.max_length) {
      run.fail("string_too_long", in, {{"max_length", Value(static_cast<std::int64_t>(*o.max_length))}});
      return false;
    }
  }
  return true;
}

}  // namespace core::utils::validation
