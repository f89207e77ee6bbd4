#pragma once

// Pure catalog-submission response DTO contracts: `SubmissionResponse`, the
// community catalog service's answer to a submission.
//
// Fields, in this order: `submission_uid` (UUID, required; a UUID or any
// text form the validation layer reads) and `status` (`SubmissionStatus`,
// required; a member or its exact value text, so "In_Review" is `enum`
// listing the eight values). Unknown keys refused (`extra_forbidden`, after
// the field entries, in input order). Validated from a mapping
// (`model_validate`) or the answer's JSON text (`model_validate_json`); no
// validation context is read. The JSON dump is
// {"submission_uid": "<lower-case hyphenated>", "status": "<value>"}.
//
// Records are plain values: validation returns a complete record or throws
// one ValidationError holding every entry. Any number of threads may
// validate at once.

#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/submissions/enums.hpp"

namespace vxl_shared::contracts::submissions::responses {

using enums::SubmissionStatus;

struct SubmissionResponse : ::core::utils::validation::Model<SubmissionResponse> {
  static constexpr std::string_view model_name = "SubmissionResponse";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  ::core::utils::value::Uuid submission_uid{};
  SubmissionStatus status = SubmissionStatus::received;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::field("submission_uid", &SubmissionResponse::submission_uid),
                      v::field("status", &SubmissionResponse::status)};
  }
};

}  // namespace vxl_shared::contracts::submissions::responses

// These records are instantiated once, in responses.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::responses::SubmissionResponse);
