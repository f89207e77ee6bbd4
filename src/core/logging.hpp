#pragma once

// The logging package: loggers under "vxl", event lines and redaction, the
// log configuration, crash reports, runtime information and the SQL logging
// policy. Including it configures nothing, creates nothing and installs no
// handler or hook; the modules say what each call guarantees.

#include "core/logging/config.hpp"
#include "core/logging/crash_context.hpp"
#include "core/logging/crash_reporter.hpp"
#include "core/logging/logger.hpp"
#include "core/logging/runtime_info.hpp"
#include "core/logging/sql_logging_policy.hpp"

namespace core::logging {

using runtime_info::collect_runtime_info;
using config::configure_logging;
using crash_context::CrashContext;
using runtime_info::format_runtime_info;
using config::get_log_dir;
using logger::format_event;
using logger::get_logger;
using crash_reporter::install_crash_reporter;
using logger::new_operation_id;
using logger::sanitize_context;
using logger::sanitize_mapping;
using logger::sanitize_text;
using sql_logging_policy::SqlLoggingPolicy;
using crash_reporter::write_crash_artifact;

}  // namespace core::logging
