/*
 * Gives the submission payload records their single point of instantiation, while the header marks
 * the same records as instantiated elsewhere. The two lists must name the same records: a payload
 * added to one needs its line in the other.
 */
#include "vxl_shared/contracts/submissions/create_payloads.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::ModelSubmissionCreate);
// From here on the records are the spec payloads, which get fields() from detail::SpecPayload. It
// appends a required `mdl_uid` to the Create form's fields, whereas the two records above define
// their own fields().
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::create_payloads::NockCollarSpecSubmissionCreate);
