#pragma once

// Comparing the validation layer's errors with the entries pydantic wrote into
// a committed fixture (tests; from the test thread). A fixture entry is a
// mapping of "type", "loc" (a list), "msg", "input" (Python repr) and "ctx"
// (Python repr of the context mapping, or null when there is none).

#include <string>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"

namespace vxl_test {

// A location as Python writes its tuple-turned-list: ['items', 0, 'uid'].
std::string loc_repr(const core::utils::validation::Loc& loc);

// An entry's context as Python's repr of a dict, in the entry's order.
std::string ctx_repr(const core::utils::validation::ErrorContext& ctx);

// A repr with pydantic's own time-zone class (TzInfo(UTC), TzInfo(3600))
// written as Python's datetime.timezone forms, the ones dynamic values print.
std::string normalise_tz(std::string s);

// Adds one test failure per differing field of every entry of `e` against the
// fixture's list `want` (inputs compared after normalise_tz on both sides),
// and one for a differing count.
void expect_entries(const core::utils::validation::ValidationError& e, const core::utils::value::Value& want);

}  // namespace vxl_test
