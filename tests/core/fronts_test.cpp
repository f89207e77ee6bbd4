// The package fronts offer the names of their modules, as the same entities.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core.hpp"
#include "core/database/data_services.hpp"
#include "core/database/data_services/data_svc_common.hpp"
#include "core/install_preflight.hpp"
#include "core/install_preflight/resources.hpp"
#include "core/logging.hpp"
#include "core/utils.hpp"
#include "support/log_capture.hpp"

namespace lg = core::logging;
namespace ut = core::utils;

// The checks compare addresses, not results: a using-declaration gives the same address, while a
// forwarding wrapper or a second definition that behaves alike would fail. Types have no address,
// so they go through is_same_v in a static_assert, and a mismatch there stops the build instead of
// failing a test.
TEST(PackageFronts, SameEntitiesAsTheModules) {
  EXPECT_EQ(&lg::collect_runtime_info, &lg::runtime_info::collect_runtime_info);
  EXPECT_EQ(&lg::configure_logging, &lg::config::configure_logging);
  static_assert(std::is_same_v<lg::CrashContext, lg::crash_context::CrashContext>);
  EXPECT_EQ(&lg::format_runtime_info, &lg::runtime_info::format_runtime_info);
  EXPECT_EQ(&lg::get_log_dir, &lg::config::get_log_dir);
  EXPECT_EQ(&lg::format_event, &lg::logger::format_event);
  EXPECT_EQ(&lg::get_logger, &lg::logger::get_logger);
  EXPECT_EQ(&lg::install_crash_reporter, &lg::crash_reporter::install_crash_reporter);
  EXPECT_EQ(&lg::new_operation_id, &lg::logger::new_operation_id);
  using Ctx = ut::value::Dict (*)(const ut::value::Dict&);
  // The cast to Ctx selects the overload that takes one Dict and returns a Dict. Without a target
  // type, the address of an overloaded name cannot be deduced by EXPECT_EQ. Overloads with another
  // signature are not compared here.
  EXPECT_EQ(static_cast<Ctx>(&lg::sanitize_context), static_cast<Ctx>(&lg::logger::sanitize_context));
  EXPECT_EQ(static_cast<Ctx>(&lg::sanitize_mapping), static_cast<Ctx>(&lg::logger::sanitize_mapping));
  EXPECT_EQ(&lg::sanitize_text, &lg::logger::sanitize_text);
  static_assert(std::is_same_v<lg::SqlLoggingPolicy, lg::sql_logging_policy::SqlLoggingPolicy>);
  EXPECT_EQ(&lg::write_crash_artifact, &lg::crash_reporter::write_crash_artifact);

  EXPECT_EQ(&ut::list_files, &ut::file_tools::list_files);
  // Comparing addresses matters for these directories: a copy with equal content in the front
  // would pass a comparison of values, but would no longer be the entity of file_tools.
  EXPECT_EQ(&ut::APP_CONFIG_DIR, &ut::file_tools::APP_CONFIG_DIR);
  EXPECT_EQ(&ut::APP_CACHE_DIR, &ut::file_tools::APP_CACHE_DIR);
  EXPECT_EQ(&ut::APP_LOCAL_DATA_DIR, &ut::file_tools::APP_LOCAL_DATA_DIR);
  EXPECT_EQ(&ut::ensure_app_dirs, &ut::file_tools::ensure_app_dirs);
  EXPECT_EQ(&ut::deep_freeze, &ut::tools::deep_freeze);
  EXPECT_EQ(&ut::auto_cast, &ut::tools::auto_cast);
  EXPECT_EQ(&ut::string_normalize, &ut::tools::string_normalize);
  EXPECT_EQ(&ut::pretty_name, &ut::tools::pretty_name);
  EXPECT_EQ(&ut::to_time, &ut::tools::to_time);
  EXPECT_EQ(&ut::app_data_dir, &ut::tools::app_data_dir);
  using Path = ut::value::Value (*)(const ut::value::Value&, std::string_view);
  // The signature is spelled out again to select one overload; a change of the parameter types in
  // the module has to be repeated in Path or this stops compiling.
  EXPECT_EQ(static_cast<Path>(&ut::get_nested_dict_value), static_cast<Path>(&ut::tools::get_nested_dict_value));
}

// The shared pieces of the data services under their module's name: the
// entities of the files that hold them, and the front's own names among them.
TEST(PackageFronts, DataSvcCommonOffersTheSplitFilesEntities) {
  namespace ds = core::database::data_services;
  namespace dc = ds::data_svc_common;
  // These three are settled at compile time. A struct redeclared with the same members would still
  // be a different type and would not convert to the one its module's functions take.
  static_assert(std::is_same_v<dc::CorrIdVar, ds::call_logging::CorrIdVar>);
  static_assert(std::is_same_v<dc::OrderItem, ds::filters::OrderItem>);
  static_assert(std::is_same_v<dc::SnapshotOptions, ds::unique_keys::SnapshotOptions>);
  EXPECT_EQ(&dc::corr_id_var, &ds::call_logging::corr_id_var);
  EXPECT_EQ(&dc::set_corr_id, &ds::call_logging::set_corr_id);
  EXPECT_EQ(&dc::log_call, &ds::call_logging::log_call);
  EXPECT_EQ(&dc::shorten, &ds::call_logging::shorten);
  EXPECT_EQ(&dc::_safe_args, &ds::call_logging::_safe_args);
  EXPECT_EQ(&dc::_safe_kwargs, &ds::call_logging::_safe_kwargs);
  EXPECT_EQ(&dc::default_logger, &ds::call_logging::default_logger);
  // The function is the one of call_logging, yet the logger it returns bears the name of
  // data_svc_common. The full text is pinned, so renaming the logger after the file that defines
  // it fails here.
  EXPECT_EQ(dc::default_logger().name(), "vxl.core.database.data_services.data_svc_common");
  EXPECT_EQ(&dc::apply_order_by, &ds::filters::apply_order_by);
  EXPECT_EQ(&dc::_unique_sets_for, &ds::unique_keys::_unique_sets_for);
  EXPECT_EQ(&dc::infer_unique_where, &ds::unique_keys::infer_unique_where);
  EXPECT_EQ(&dc::column_names, &ds::unique_keys::column_names);
  // From here the names are also checked one level up, in the package. Together with the
  // comparisons above this closes a chain: ds::column_names equals dc::column_names, which equals
  // the one in unique_keys.
  EXPECT_EQ(&ds::column_names, &dc::column_names);
  EXPECT_EQ(&ds::log_call, &dc::log_call);
  EXPECT_EQ(&ds::set_corr_id, &dc::set_corr_id);
  EXPECT_EQ(&dc::snapshot_columns, &ds::unique_keys::snapshot_columns);
  EXPECT_EQ(&dc::find_join_relationship, &ds::auto_join::find_join_relationship);
  EXPECT_EQ(&dc::maybe_inheritance_onclause, &ds::auto_join::maybe_inheritance_onclause);
  EXPECT_EQ(&dc::build_auto_join_stmt, &ds::auto_join::build_auto_join_stmt);
  using Filters = core::database::records::Select (*)(
      const core::database::records::Select&, const core::database::records::Mapper&, const ut::value::Dict&,
      const std::optional<std::vector<const core::database::records::Mapper*>>&);
  // Filters must repeat the parameter list in full, the optional list of mappers included, because
  // default arguments are not part of a function's type.
  EXPECT_EQ(static_cast<Filters>(&dc::apply_filters), static_cast<Filters>(&ds::filters::apply_filters));
  using Flatten = ut::value::Dict (*)(const std::vector<const core::database::records::Mapper*>&,
                                      const std::vector<core::database::records::RecordPtr>&,
                                      const std::optional<std::set<std::string>>&);
  EXPECT_EQ(static_cast<Flatten>(&dc::flatten_row), static_cast<Flatten>(&ds::auto_join::flatten_row));
  using Repr = std::string (*)(const ut::value::Value&);
  // Of the repr_of functions, the one taking a Value is compared.
  EXPECT_EQ(static_cast<Repr>(&dc::repr_of), static_cast<Repr>(&ds::printable::repr_of));
}

// The preflight's front: the result contracts and the assessment service.
TEST(PackageFronts, InstallPreflightOffersContractsAndService) {
  namespace ip = core::install_preflight;
  static_assert(std::is_same_v<ip::ArtifactRole, ip::contracts::ArtifactRole>);
  static_assert(std::is_same_v<ip::EligibilityResult, ip::contracts::EligibilityResult>);
  static_assert(std::is_same_v<ip::EligibilityStatus, ip::contracts::EligibilityStatus>);
  static_assert(std::is_same_v<ip::ExitCode, ip::contracts::ExitCode>);
  static_assert(std::is_same_v<ip::Finding, ip::contracts::Finding>);
  static_assert(std::is_same_v<ip::FindingCode, ip::contracts::FindingCode>);
  static_assert(std::is_same_v<ip::TargetIdentity, ip::contracts::TargetIdentity>);
  static_assert(std::is_same_v<ip::UserIdentity, ip::contracts::UserIdentity>);
  // These two are only shown to be class types reachable through the front; no module's type is
  // compared with them.
  static_assert(std::is_class_v<ip::PreflightEnvironment> && std::is_class_v<ip::PreflightRequest>);
  // Ancestry is checked here, not identity: the error has to stay within the ValueError family.
  static_assert(std::is_base_of_v<core::utils::ValueError, ip::PreflightRequestError>);
  // Two separate calls must give equal identities, so the result may not hold anything that
  // changes from call to call, such as a time stamp.
  EXPECT_EQ(ip::target_identity(), ip::target_identity());
}

// Pins the defaults in two ways: as literal values, and as equality between default_() and a
// default-constructed policy, so neither way of making one can drift from the other.
TEST(SqlLoggingPolicy, DefaultsAndEquality) {
  const auto p = lg::SqlLoggingPolicy::default_();
  EXPECT_EQ(p.logger_name(), "sqlalchemy.engine");
  EXPECT_EQ(p.level(), 30);
  EXPECT_FALSE(p.enabled());
  EXPECT_EQ(p, lg::SqlLoggingPolicy());
  EXPECT_NE(p, lg::SqlLoggingPolicy("x"));
  // The policy keeps the bare logger name, and get_logger puts "vxl." in front:
  // "sqlalchemy.engine" becomes "vxl.sqlalchemy.engine".
  EXPECT_EQ(lg::get_logger(p.logger_name()).name(), "vxl.sqlalchemy.engine");
}
