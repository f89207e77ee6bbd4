// The validation layer's JSON reader on arbitrary bytes, then its writer:
// what it writes reads back and is written alike (inf and nan were written
// as null once, so the second round is the fixed point). A refusal is the
// reader's error text, never an exception.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/validation/json_io.hpp"
#include "fuzz_check.hpp"

namespace v = core::utils::validation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto read = v::read_json(text, error);
  if (!read) {
    fuzz::expect(!error.empty(), "a refusal says why");
    return 0;
  }
  const std::string once = v::write_json(*read);
  const auto again = v::read_json(once, error);
  fuzz::expect(again.has_value(), "what the writer writes, the reader reads");
  fuzz::expect(v::write_json(*again) == once, "write_json(read_json(t)) == t for a written t");
  return 0;
}
