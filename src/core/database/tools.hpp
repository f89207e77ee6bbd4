#pragma once

// The database tools, in the order of the tools front: cast_pk,
// checkpoint_truncate, has_live_dependents, is_orphan, parents_of,
// ensure_master_schema, export_data_to_csv, export_data_to_json,
// should_compact, vacuum_into.
//
// Each tool keeps the namespace of its module (tools::cast_pk::cast_pk,
// tools::export_data_to_csv::export_data_to_csv, ...): C++ cannot give a
// function the name of a namespace beside it. The tools whose module is
// named otherwise are offered here under their own names too:
// tools::has_live_dependents, tools::is_orphan, tools::parents_of and
// tools::should_compact. ensure_master_schema is also offered by the
// database front (core/database.hpp) as core::database::ensure_master_schema.
//
// Threads and errors: as each module says.

#include "core/database/tools/cast_pk.hpp"
#include "core/database/tools/checkpoint_truncate.hpp"
#include "core/database/tools/db_introspection_tools.hpp"
#include "core/database/tools/ensure_master_schema.hpp"
#include "core/database/tools/export_data_to_csv.hpp"
#include "core/database/tools/export_data_to_json.hpp"
#include "core/database/tools/should_compact_db.hpp"
#include "core/database/tools/vacuum_into.hpp"

namespace core::database::tools {

using db_introspection_tools::has_live_dependents;
using db_introspection_tools::is_orphan;
using db_introspection_tools::parents_of;
using should_compact_db::should_compact;

}  // namespace core::database::tools
