// json.loads on arbitrary bytes, then json.dumps of what it read: the text
// written reads back to a value that is written alike (ASCII-escaped and
// not), and the two forms read back equal. JSONDecodeError, the 4300-digit
// limit (ValueError) and RecursionError are the expected refusals.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "fuzz_check.hpp"

namespace pyjson = core::utils::pyjson;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  core::utils::value::Value v;
  try {
    v = pyjson::loads(text);
  } catch (const core::utils::ValueError&) {  // JSONDecodeError included
    return 0;
  } catch (const core::utils::RecursionError&) {
    return 0;
  }
  const std::string ascii = pyjson::dumps(v);
  const std::string kept = pyjson::dumps(v, {.ensure_ascii = false});
  const std::string indented = pyjson::dumps(v, {.indent = std::string("  ")});
  fuzz::expect(pyjson::dumps(pyjson::loads(ascii)) == ascii, "dumps(loads(dumps(v))) == dumps(v)");
  fuzz::expect(pyjson::dumps(pyjson::loads(kept)) == ascii, "the non-ASCII form reads back alike");
  fuzz::expect(pyjson::dumps(pyjson::loads(indented)) == ascii, "the indented form reads back alike");
  return 0;
}
