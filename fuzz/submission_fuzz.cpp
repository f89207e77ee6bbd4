// The submission entry point on arbitrary JSON text, as a request arrives
// from any sender: the validation layer's reader, then
// validate_submission_create_request. A request it takes is serialised to
// the current wire version and taken again. The reader's refusal and
// ValidationError are the expected answers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/validation.hpp"
#include "core/utils/validation/json_io.hpp"
#include "fuzz_check.hpp"
#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"

namespace v = core::utils::validation;
namespace entry = vxl_shared::contracts::submissions::validation_entrypoints;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto read = v::read_json(text, error);
  if (!read) return 0;
  try {
    const auto request = entry::validate_submission_create_request(*read);
    const auto wire = entry::serialize_submission_create_request(request);
    const auto again = entry::validate_submission_create_request(wire);
    fuzz::expect(again.items.size() == request.items.size(), "a serialised request is taken again whole");
  } catch (const v::ValidationError&) {
  }
  return 0;
}
