#pragma once

// The package of submission contract version 1: the version constant, the
// two vocabularies and the request of
// vxl_shared/contracts/submissions/versions/v1/models.hpp, the very entities
// of that module. Its payload, item and union types are reached through the
// module only. Defines nothing; including it computes nothing.

#include "vxl_shared/contracts/submissions/versions/v1/models.hpp"

namespace vxl_shared::contracts::submissions::versions::v1 {

using models::SUBMISSION_CONTRACT_VERSION;
using models::V1ComponentType;
using models::V1EntityType;
using models::V1SubmissionCreateRequest;

}  // namespace vxl_shared::contracts::submissions::versions::v1
