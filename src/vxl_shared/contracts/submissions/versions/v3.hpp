#pragma once

// The package of submission contract version 3: the version constant, the
// two vocabularies, the payloads, items, unions and the request of
// vxl_shared/contracts/submissions/versions/v3/models.hpp, the very entities
// of that module, in this order. The private bases and value types stay
// there. Defines nothing; including it computes nothing.

#include "vxl_shared/contracts/submissions/versions/v3/models.hpp"

namespace vxl_shared::contracts::submissions::versions::v3 {

using models::V3_SUBMISSION_CONTRACT_VERSION;
using models::V3ComponentType;
using models::V3EntityType;
using models::V3FrontCollarSpecSubmissionCreate;
using models::V3FletchSpecSubmissionCreate;
using models::V3ManufacturerItem;
using models::V3ManufacturerSubmissionCreate;
using models::V3ModelItem;
using models::V3ModelSubmissionCreate;
using models::V3NockBushingSpecSubmissionCreate;
using models::V3NockCollarSpecSubmissionCreate;
using models::V3NockSpecSubmissionCreate;
using models::V3PointAdapterSpecSubmissionCreate;
using models::V3PointSpecSubmissionCreate;
using models::V3ShaftSpecSubmissionCreate;
using models::V3SpecCreate;
using models::V3SpecItem;
using models::V3SubmissionCreateRequest;
using models::V3SubmissionItem;
using models::V3WeightSpecSubmissionCreate;
using models::V3WrapSpecSubmissionCreate;

}  // namespace vxl_shared::contracts::submissions::versions::v3
