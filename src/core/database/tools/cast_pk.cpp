#include "core/database/tools/cast_pk.hpp"

#include "core/utils/bigint.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::database::tools::cast_pk {

namespace {

// Python's int(text) in base 10: white space (str.isspace) around it, a sign,
// decimal digits of any script (Nd) with single "_" between them.
utils::bigint::BigInt python_int(std::string_view text) {
  auto refuse = [&]() -> utils::bigint::BigInt {
    throw utils::ValueError("invalid literal for int() with base 10: " +
                            utils::first_code_points(utils::py_repr(text), 200));
  };
  const std::u32string cps = utils::to_code_points(text);
  std::size_t begin = 0;
  std::size_t end = cps.size();
  while (begin < end && utils::pystr::isspace(cps[begin])) ++begin;
  while (end > begin && utils::pystr::isspace(cps[end - 1])) --end;
  std::string digits;
  if (begin < end && (cps[begin] == U'+' || cps[begin] == U'-')) {
    if (cps[begin] == U'-') digits += '-';
    ++begin;
  }
  std::size_t count = 0;
  bool after_underscore = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (cps[i] == U'_') {
      if (count == 0 || after_underscore) return refuse();
      after_underscore = true;
      continue;
    }
    const int value = utils::pystr::decimal_value(cps[i]);
    if (value < 0) return refuse();
    digits += static_cast<char>('0' + value);
    ++count;
    after_underscore = false;
  }
  if (count == 0 || after_underscore) return refuse();
  if (count > 4300) {
    throw utils::ValueError("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                            std::to_string(count) +
                            " digits; use sys.set_int_max_str_digits() to increase the limit");
  }
  return utils::bigint::BigInt::from_decimal_digits(digits);
}

}  // namespace

utils::value::Value cast_pk(const utils::value::Value& pk) {
  using utils::value::Kind;
  switch (pk.kind()) {
    case Kind::uuid:
    case Kind::integer:
    case Kind::boolean:
      return pk;
    case Kind::text:
      return utils::value::Value(python_int(pk.as_text()));
    default:
      break;
  }
  throw utils::ValueError("Unsupported primary key type: <class '" + pk.type_name() + "'>");
}

}  // namespace core::database::tools::cast_pk
