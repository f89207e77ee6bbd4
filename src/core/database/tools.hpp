#pragma once

// The database tools, in the order of the tools front: cast_pk,
// checkpoint_truncate, ensure_master_schema, should_compact, vacuum_into (the
// introspection and export tools join them with the data services).
//
// Each tool keeps the namespace of its module (tools::cast_pk::cast_pk, ...):
// C++ cannot give a function the name of a namespace beside it. The one tool
// whose module is named otherwise is offered here under its own name too:
// tools::should_compact. ensure_master_schema is also offered by the database
// front (core/database.hpp) as core::database::ensure_master_schema.
//
// Threads and errors: as each module says.

#include "core/database/tools/cast_pk.hpp"
#include "core/database/tools/checkpoint_truncate.hpp"
#include "core/database/tools/ensure_master_schema.hpp"
#include "core/database/tools/should_compact_db.hpp"
#include "core/database/tools/vacuum_into.hpp"

namespace core::database::tools {

using should_compact_db::should_compact;

}  // namespace core::database::tools
