// The URL type on arbitrary bytes: a refusal is expected, but every text the
// type writes must read back to itself, with the same host and port. A text
// that does not, a crash, a sanitizer report or a slow input (-timeout) is a
// fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utils/validation/url.hpp"

namespace validation = core::utils::validation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto url = validation::Url::parse(input, error);
  if (!url) return 0;
  const auto again = validation::Url::parse(url->text(), error);
  if (!again || again->text() != url->text() || again->host() != url->host() || again->port() != url->port()) {
    std::fprintf(stderr, "written: %s\nread back: %s\n", url->text().c_str(),
                 again ? again->text().c_str() : ("refused: " + error).c_str());
    std::abort();
  }
  return 0;
}
