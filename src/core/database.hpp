#pragma once

// The database layer's front, under core::database, in the order of the
// front: column_names, log_call, set_corr_id, Page, UpsertResult,
// NotFoundError, ConflictError, ValidationError, OptimisticLockError,
// ReadOnlyViolation, WriteServiceInterface, WorkspaceBoundInterface,
// WorkspaceLifecycleInterface, DbAttributes, make_read_write_engine,
// make_read_only_engine, sqlite_url, DB_EXT, DB_PATH, WorkingCopyTracker,
// Workspace, discard_workspace, open_workspace, overwrite_dst_from_src,
// save_workspace, clone_db, close_workspace, switch_workspace_master,
// TxPolicy, UseCaseExecutionCtx, ChangeTrackerInterface, TxMgrInterface,
// TxMgrAndChangeTracker, ensure_master_schema, DataSvcFactory,
// ReadDataSvcBase, WriteDataSvcBase. The migration runner configuration has
// its own front, core/database/alembic.hpp; the working-copy path and the
// schema inspection are taken from their modules.
//
// Threads and errors: as each module says.

#include "core/database/data_services.hpp"
#include "core/database/definitions.hpp"
#include "core/database/dtos.hpp"
#include "core/database/engine.hpp"
#include "core/database/tools.hpp"
#include "core/database/workspace.hpp"

namespace core::database {

using data_services::column_names;
using data_services::log_call;
using data_services::set_corr_id;
using data_services::Page;
using data_services::UpsertResult;
using data_services::NotFoundError;
using data_services::ConflictError;
using data_services::ValidationError;
using data_services::OptimisticLockError;
using data_services::ReadOnlyViolation;
using data_services::WriteServiceInterface;
using data_services::WorkspaceBoundInterface;
using data_services::WorkspaceLifecycleInterface;
using dtos::DbAttributes;
using engine::make_read_write_engine;
using engine::make_read_only_engine;
using engine::sqlite_url;
using definitions::DB_EXT;
using definitions::DB_PATH;
using workspace::WorkingCopyTracker;
using workspace::Workspace;
using workspace::discard_workspace;
using workspace::open_workspace;
using workspace::overwrite_dst_from_src;
using workspace::save_workspace;
using workspace::clone_db;
using workspace::close_workspace;
using workspace::switch_workspace_master;
using data_services::TxPolicy;
using data_services::UseCaseExecutionCtx;
using data_services::ChangeTrackerInterface;
using data_services::TxMgrInterface;
using data_services::TxMgrAndChangeTracker;
using tools::ensure_master_schema::ensure_master_schema;
using data_services::DataSvcFactory;
using data_services::ReadDataSvcBase;
using data_services::WriteDataSvcBase;

}  // namespace core::database
