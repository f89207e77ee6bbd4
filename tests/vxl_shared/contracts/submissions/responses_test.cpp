// The submission status as a string enumeration of the dynamic model.

#include <gtest/gtest.h>

#include "core/utils/errors.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/submissions/responses.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
using ::vxl_shared::contracts::submissions::responses::SubmissionResponse;
using ::vxl_shared::contracts::submissions::responses::SubmissionStatus;

// enum_value goes from member to text and enum_from_text goes back. The record uses the same texts
// when it is read and when it is dumped.
TEST(SubmissionStatusEnum, MembersAreTheirTextsAndLookUpExactly) {
  EXPECT_EQ(v::enum_value(SubmissionStatus::noop), value::Value("noop"));
  EXPECT_EQ(value::str(v::enum_value(SubmissionStatus::in_review)), "in_review");
  EXPECT_EQ(v::enum_from_text<SubmissionStatus>("superseded"), SubmissionStatus::superseded);
  try {
    // Differs from a real member by its capital letter alone; a lookup that ignored case would
    // return and reach FAIL.
    v::enum_from_text<SubmissionStatus>("Noop");
    FAIL() << "found";
  } catch (const ::core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "'Noop' is not a valid SubmissionStatus");
  }
  // The id comes in as 32 capital digits without dashes and goes out in lower case with them:
  // 0B1C2D3E4F50 becomes 0b1c2d3e-4f50.
  const auto r = SubmissionResponse::model_validate_json(
      R"({"submission_uid": "0B1C2D3E4F504A6B8C7D9E0F1A2B3C4D", "status": "superseded"})");
  EXPECT_EQ(r.status, SubmissionStatus::superseded);
  EXPECT_EQ(r.model_dump_json(), R"({"submission_uid":"0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d","status":"superseded"})");
}

}  // namespace
