// The lifecycle's event lines: the event name and its context, sorted by
// name, after the redaction of bearer tokens in text values.

#include <algorithm>

#include "core/database/tools/ensure_master_schema.hpp"
#include "core/logging/logger.hpp"

namespace core::database::tools::ensure_master_schema::detail {

namespace {

core::logging::logger::Logger& component_logger() {
  static core::logging::logger::Logger& logger =
      core::logging::logger::get_logger("core.database.tools.ensure_master_schema");
  return logger;
}

// What format_event(event, sanitize_context(context)) gives for a context of
// texts and None under names that are not secret-bearing.
std::string event_line(std::string_view event, const LogContext& context) {
  LogContext sorted = context;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string line(event);
  for (const auto& [name, value] : sorted) {
    line += ' ';
    line += name;
    line += '=';
    line += value ? core::logging::logger::sanitize_text(*value) : std::string("None");
  }
  return line;
}

}  // namespace

void _log(std::string_view event, const LogContext& context) {
  component_logger().info(event_line(event, context));
}

void _log_error(std::string_view event, const LogContext& context, std::exception_ptr error) {
  component_logger().error(event_line(event, context), std::move(error));
}

}  // namespace core::database::tools::ensure_master_schema::detail
