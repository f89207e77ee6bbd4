#pragma once

// The validation layer: records declared once and validated from values,
// JSON text or keywords with pydantic 2's rules, entries and texts, and
// dumped in Python or JSON mode. See validation/record.hpp for how a record
// is declared, validation/schema.hpp for the types, validation/errors.hpp
// for the error model.

#include "core/utils/validation/enums.hpp"
#include "core/utils/validation/errors.hpp"
#include "core/utils/validation/json_io.hpp"
#include "core/utils/validation/record.hpp"
#include "core/utils/validation/run.hpp"
#include "core/utils/validation/scalars.hpp"
#include "core/utils/validation/schema.hpp"
