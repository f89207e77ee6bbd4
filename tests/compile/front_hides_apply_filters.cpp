// Compiled by CTest: the data-service front offers `column_names` and not
// `apply_filters`. With VXL_FRONT_NAME=column_names it must compile; with
// apply_filters it must not.
#include "core/database/data_services.hpp"

auto* taken = &core::database::data_services::VXL_FRONT_NAME;
