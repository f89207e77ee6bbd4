#pragma once

// The data-service layer's front: exactly these names under
// core::database::data_services, in this order: DataSvcFactory, log_call,
// set_corr_id, ReadDataSvcBase, WriteDataSvcBase, column_names, Page,
// UpsertResult, NotFoundError, ConflictError, ValidationError,
// OptimisticLockError, ReadOnlyViolation, WriteServiceInterface,
// WorkspaceBoundInterface, WorkspaceLifecycleInterface,
// ChangeTrackerInterface, TxMgrInterface, TxPolicy, UseCaseExecutionCtx,
// TxMgrAndChangeTracker. Everything else (CoreDataSvcBase, corr_id_var,
// apply_filters, apply_order_by, infer_unique_where, snapshot_columns, the
// joins) is taken from its own module. Including it brings in every module of
// the layer and registers nothing.
//
// Threads and errors: as each module says.

#include "core/database/data_services/auto_join.hpp"
#include "core/database/data_services/call_logging.hpp"
#include "core/database/data_services/core_data_svc_base.hpp"
#include "core/database/data_services/data_svc_common.hpp"
#include "core/database/data_services/data_svc_factory.hpp"
#include "core/database/data_services/db_dtos.hpp"
#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/data_services/filters.hpp"
#include "core/database/data_services/interfaces.hpp"
#include "core/database/data_services/read_data_svc_base.hpp"
#include "core/database/data_services/unique_keys.hpp"
#include "core/database/data_services/write_data_svc_base.hpp"

namespace core::database::data_services {

using data_svc_factory::DataSvcFactory;
using data_svc_common::log_call;
using data_svc_common::set_corr_id;
using read_data_svc_base::ReadDataSvcBase;
using write_data_svc_base::WriteDataSvcBase;
using data_svc_common::column_names;
using db_dtos::Page;
using db_dtos::UpsertResult;
using db_exceptions::NotFoundError;
using db_exceptions::ConflictError;
using db_exceptions::ValidationError;
using db_exceptions::OptimisticLockError;
using db_exceptions::ReadOnlyViolation;
using interfaces::WriteServiceInterface;
using interfaces::WorkspaceBoundInterface;
using interfaces::WorkspaceLifecycleInterface;
using interfaces::ChangeTrackerInterface;
using interfaces::TxMgrInterface;
using db_dtos::TxPolicy;
using db_dtos::UseCaseExecutionCtx;
using interfaces::TxMgrAndChangeTracker;

}  // namespace core::database::data_services
