#pragma once

// A compatibility path to the strict create payloads of a submission, in
// this order: `FrontCollarSpecSubmissionCreate`,
// `ManufacturerSubmissionCreate`, `ModelSubmissionCreate`,
// `NockBushingSpecSubmissionCreate`, `NockSpecSubmissionCreate`,
// `PointAdapterSpecSubmissionCreate`, `PointSpecSubmissionCreate`,
// `NockCollarSpecSubmissionCreate`, `ShaftSpecSubmissionCreate`,
// `FletchSpecSubmissionCreate`, `WeightSpecSubmissionCreate`,
// `WrapSpecSubmissionCreate`, the very types of the submission contracts.
// Defines nothing of its own.

#include "vxl_shared/contracts/submissions/create_payloads.hpp"

namespace vxl_shared::catalog_submissions::dtos::catalog_create_payloads {

using ::vxl_shared::contracts::submissions::create_payloads::FrontCollarSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::ManufacturerSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::ModelSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::NockBushingSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::NockSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::PointAdapterSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::PointSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::NockCollarSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::ShaftSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::FletchSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::WeightSpecSubmissionCreate;
using ::vxl_shared::contracts::submissions::create_payloads::WrapSpecSubmissionCreate;

}  // namespace vxl_shared::catalog_submissions::dtos::catalog_create_payloads
