#pragma once

// The submission contracts by their catalog path, gathered from the four
// modules beside it, in this order: the twelve create payloads
// (`FrontCollarSpecSubmissionCreate` ... `WrapSpecSubmissionCreate`, as
// dtos/catalog_create_payloads.hpp lists them), `SpecCreate`, `SpecItem`,
// `SubmissionItemDto`, `ManufacturerItem`, `ModelItem`,
// `SubmissionItemBase`, `SubmissionCreateRequest`, `SubmissionResponse`.
// Each is the very type of the submission contracts; nothing is defined here.

#include "vxl_shared/catalog_submissions/dtos/catalog_create_payloads.hpp"
#include "vxl_shared/catalog_submissions/dtos/submission_create_request.hpp"
#include "vxl_shared/catalog_submissions/dtos/submission_create_response.hpp"
#include "vxl_shared/catalog_submissions/dtos/submission_item.hpp"

namespace vxl_shared::catalog_submissions::dtos {

using catalog_create_payloads::FrontCollarSpecSubmissionCreate;
using catalog_create_payloads::ManufacturerSubmissionCreate;
using catalog_create_payloads::ModelSubmissionCreate;
using catalog_create_payloads::NockBushingSpecSubmissionCreate;
using catalog_create_payloads::NockSpecSubmissionCreate;
using catalog_create_payloads::PointAdapterSpecSubmissionCreate;
using catalog_create_payloads::PointSpecSubmissionCreate;
using catalog_create_payloads::NockCollarSpecSubmissionCreate;
using catalog_create_payloads::ShaftSpecSubmissionCreate;
using catalog_create_payloads::FletchSpecSubmissionCreate;
using catalog_create_payloads::WeightSpecSubmissionCreate;
using catalog_create_payloads::WrapSpecSubmissionCreate;
using submission_item::SpecCreate;
using submission_item::SpecItem;
using submission_item::SubmissionItemDto;
using submission_item::ManufacturerItem;
using submission_item::ModelItem;
using submission_item::SubmissionItemBase;
using submission_create_request::SubmissionCreateRequest;
using submission_create_response::SubmissionResponse;

}  // namespace vxl_shared::catalog_submissions::dtos
