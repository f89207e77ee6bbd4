#pragma once

// The package of submission contract version 2: the version constant, the
// two vocabularies, the payloads, items, unions and the request of
// vxl_shared/contracts/submissions/versions/v2/models.hpp, the very entities
// of that module, in this order. The private bases and value types stay
// there. Defines nothing; including it computes nothing.

#include "vxl_shared/contracts/submissions/versions/v2/models.hpp"

namespace vxl_shared::contracts::submissions::versions::v2 {

using models::V2_SUBMISSION_CONTRACT_VERSION;
using models::V2ComponentType;
using models::V2EntityType;
using models::V2FrontCollarSpecSubmissionCreate;
using models::V2FletchSpecSubmissionCreate;
using models::V2ManufacturerItem;
using models::V2ManufacturerSubmissionCreate;
using models::V2ModelItem;
using models::V2ModelSubmissionCreate;
using models::V2NockBushingSpecSubmissionCreate;
using models::V2NockCollarSpecSubmissionCreate;
using models::V2NockSpecSubmissionCreate;
using models::V2PointAdapterSpecSubmissionCreate;
using models::V2PointSpecSubmissionCreate;
using models::V2ShaftSpecSubmissionCreate;
using models::V2SpecCreate;
using models::V2SpecItem;
using models::V2SubmissionCreateRequest;
using models::V2SubmissionItem;
using models::V2WeightSpecSubmissionCreate;
using models::V2WrapSpecSubmissionCreate;

}  // namespace vxl_shared::contracts::submissions::versions::v2
