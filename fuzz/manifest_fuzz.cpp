// The manifest loader on arbitrary bytes that carry the expected digest:
// everything after the digest test. A ResourceManifestError is the expected
// refusal; any other exception, a crash, a sanitizer report or a slow input
// (-timeout) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/manifest.hpp"

namespace resources = core::install_preflight::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    resources::parse_manifest(bytes, std::string(64, '0'));
  } catch (const resources::ResourceManifestError&) {
  }
  return 0;
}
