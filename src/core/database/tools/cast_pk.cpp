/*
 * Normalises a primary-key value according to its dynamic kind, passing some kinds through and
 * parsing text as an integer.
 */
#include "core/database/tools/cast_pk.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pynumber.hpp"

namespace core::database::tools::cast_pk {

utils::value::Value cast_pk(const utils::value::Value& pk) {
  using utils::value::Kind;
  switch (pk.kind()) {
    case Kind::uuid:
    case Kind::integer:
    case Kind::boolean:
      return pk;
    case Kind::text:
      return utils::value::Value(utils::pynumber::parse_int(pk.as_text()));
    default:
      // None, floats and the remaining kinds leave the switch for the error.
      break;
  }
  throw utils::ValueError("Unsupported primary key type: <class '" + pk.type_name() + "'>");
}

}  // namespace core::database::tools::cast_pk
