// Hand-written checks of the three wire versions that the pydantic fixtures
// cannot show: the C++ shape of the fronts and the records built directly.

#include <gtest/gtest.h>

#include <type_traits>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/submissions/versions.hpp"
#include "vxl_shared/contracts/submissions/versions/v1.hpp"
#include "vxl_shared/contracts/submissions/versions/v2.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace {

namespace value = ::core::utils::value;
namespace v = ::core::utils::validation;
namespace versions = ::vxl_shared::contracts::submissions::versions;

TEST(WireModels, Smoke) {
  const value::Value in = *v::read_json(R"({"submission_contract_version": 3, "items": [
    {"entity_type": "manufacturer", "client_entity_uid": "0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d",
     "payload": {"name": "Acme"}}]})", *std::make_unique<std::string>());
  const auto r = versions::V3SubmissionCreateRequest::model_validate(in);
  EXPECT_EQ(r.model_dump_json({.exclude_unset = true}), "");
}

}  // namespace
