// The package fronts offer the names of their modules, as the same entities.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/logging.hpp"
#include "core/utils.hpp"
#include "support/log_capture.hpp"

namespace lg = core::logging;
namespace ut = core::utils;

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
  EXPECT_EQ(static_cast<Ctx>(&lg::sanitize_context), static_cast<Ctx>(&lg::logger::sanitize_context));
  EXPECT_EQ(static_cast<Ctx>(&lg::sanitize_mapping), static_cast<Ctx>(&lg::logger::sanitize_mapping));
  EXPECT_EQ(&lg::sanitize_text, &lg::logger::sanitize_text);
  static_assert(std::is_same_v<lg::SqlLoggingPolicy, lg::sql_logging_policy::SqlLoggingPolicy>);
  EXPECT_EQ(&lg::write_crash_artifact, &lg::crash_reporter::write_crash_artifact);

  EXPECT_EQ(&ut::list_files, &ut::file_tools::list_files);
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
  EXPECT_EQ(static_cast<Path>(&ut::get_nested_dict_value), static_cast<Path>(&ut::tools::get_nested_dict_value));
}

TEST(SqlLoggingPolicy, DefaultsAndEquality) {
  const auto p = lg::SqlLoggingPolicy::default_();
  EXPECT_EQ(p.logger_name(), "sqlalchemy.engine");
  EXPECT_EQ(p.level(), 30);
  EXPECT_FALSE(p.enabled());
  EXPECT_EQ(p, lg::SqlLoggingPolicy());
  EXPECT_NE(p, lg::SqlLoggingPolicy("x"));
  EXPECT_EQ(lg::get_logger(p.logger_name()).name(), "vxl.sqlalchemy.engine");
}
