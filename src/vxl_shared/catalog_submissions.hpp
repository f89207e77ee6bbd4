#pragma once

// The canonical submission contracts by their catalog path, in this order:
// `SpecCreate`, `SpecItem`, `SubmissionItemDto`, `ManufacturerItem`,
// `ModelItem`, `SubmissionItemBase`, `SubmissionCreateRequest`,
// `SubmissionResponse` (from dtos), `SubmissionStatus` (from enums). Each is
// the very type of the submission contracts. The per-kind create payloads
// are offered by vxl_shared/catalog_submissions/dtos.hpp only, not here.
// Including it defines and computes nothing.

#include "vxl_shared/catalog_submissions/dtos.hpp"
#include "vxl_shared/catalog_submissions/enums.hpp"

namespace vxl_shared::catalog_submissions {

using dtos::SpecCreate;
using dtos::SpecItem;
using dtos::SubmissionItemDto;
using dtos::ManufacturerItem;
using dtos::ModelItem;
using dtos::SubmissionItemBase;
using dtos::SubmissionCreateRequest;
using dtos::SubmissionResponse;
using enums::SubmissionStatus;

}  // namespace vxl_shared::catalog_submissions
