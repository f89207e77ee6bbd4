// The migration-script reader on arbitrary bytes: the four declarations as
// the resources services read them, then every top-level declaration through
// the literal evaluator. Refusals, syntax errors and non-literals are the
// expected answers; any other exception, a crash or a sanitizer report is a
// fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/install_preflight/resources/declarations.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/literal.hpp"
#include "core/utils/pysource/parser.hpp"

namespace pysource = core::utils::pysource;
namespace resources = core::install_preflight::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    resources::detail::declarations_of(bytes, "fuzz.py");
  } catch (const resources::ResourceRefusedError&) {
  }
  try {
    const pysource::Module module = pysource::parse_module(bytes);
    for (const auto& declaration : module.declarations) {
      try {
        pysource::evaluate_literal(module, declaration);
      } catch (const pysource::NonLiteralError&) {
      }
    }
  } catch (const pysource::SyntaxError&) {
  }
  return 0;
}
