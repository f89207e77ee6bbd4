// str methods on arbitrary bytes (WTF-8, bytes that are no UTF-8 kept as
// they are): NFKC is idempotent, strip() is lstrip() of rstrip() either
// way round, is itself idempotent and leaves no white space at either end.
// These functions throw nothing but std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"
#include "fuzz_check.hpp"

namespace pystr = core::utils::pystr;

namespace {

bool ends_in_space(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  const char32_t first = core::utils::next_code_point(text, i);
  if (pystr::isspace(first)) return true;
  char32_t last = first;
  while (i < text.size()) last = core::utils::next_code_point(text, i);
  return pystr::isspace(last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string once = pystr::nfkc(text);
  fuzz::expect(pystr::nfkc(once) == once, "nfkc(nfkc(t)) == nfkc(t)");
  const std::string stripped = pystr::strip(text);
  fuzz::expect(pystr::lstrip(pystr::rstrip(text)) == stripped, "strip == lstrip . rstrip");
  fuzz::expect(pystr::rstrip(pystr::lstrip(text)) == stripped, "strip == rstrip . lstrip");
  fuzz::expect(pystr::strip(stripped) == stripped, "strip is idempotent");
  fuzz::expect(!ends_in_space(stripped), "no white space left at either end");
  return 0;
}
