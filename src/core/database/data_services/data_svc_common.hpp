#pragma once

// What every data service shares, under
// core::database::data_services::data_svc_common: the correlation id and
// call logging (corr_id_var, set_corr_id, log_call, shorten, _safe_args,
// _safe_kwargs, and default_logger, the module's own logger
// "vxl.core.database.data_services.data_svc_common"); filters and ordering
// (apply_filters, apply_order_by); unique keys and column snapshots
// (_unique_sets_for, infer_unique_where, column_names, snapshot_columns);
// automatic joins (find_join_relationship, maybe_inheritance_onclause,
// build_auto_join_stmt, flatten_row); and the printable forms in which calls
// are logged (repr_of). Each name is the entity of the file that holds it
// (call_logging, filters, unique_keys, auto_join, printable); this header
// adds nothing of its own and registers nothing.
//
// Threads and errors: as each of those files says.

#include "core/database/data_services/auto_join.hpp"
#include "core/database/data_services/call_logging.hpp"
#include "core/database/data_services/filters.hpp"
#include "core/database/data_services/printable.hpp"
#include "core/database/data_services/unique_keys.hpp"

namespace core::database::data_services::data_svc_common {

using call_logging::CorrIdVar;
using call_logging::corr_id_var;
using call_logging::set_corr_id;
using call_logging::log_call;
using call_logging::shorten;
using call_logging::_safe_args;
using call_logging::_safe_kwargs;
using call_logging::default_logger;
using filters::apply_filters;
using filters::OrderItem;
using filters::apply_order_by;
using unique_keys::_unique_sets_for;
using unique_keys::infer_unique_where;
using unique_keys::column_names;
using unique_keys::SnapshotOptions;
using unique_keys::snapshot_columns;
using auto_join::find_join_relationship;
using auto_join::maybe_inheritance_onclause;
using auto_join::build_auto_join_stmt;
using auto_join::flatten_row;
using printable::repr_of;

}  // namespace core::database::data_services::data_svc_common
