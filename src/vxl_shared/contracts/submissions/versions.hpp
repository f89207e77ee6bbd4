#pragma once

// The submission versions package: of version 2 its constant, vocabularies,
// point payload and request, of version 3 its constant and request, the very
// entities of the version packages. Nothing of version 1 is offered here.
// Defines nothing; including it computes nothing.

#include "vxl_shared/contracts/submissions/versions/v2.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace vxl_shared::contracts::submissions::versions {

using v2::V2_SUBMISSION_CONTRACT_VERSION;
using v2::V2ComponentType;
using v2::V2EntityType;
using v2::V2PointSpecSubmissionCreate;
using v2::V2SubmissionCreateRequest;
using v3::V3_SUBMISSION_CONTRACT_VERSION;
using v3::V3SubmissionCreateRequest;

}  // namespace vxl_shared::contracts::submissions::versions
