// The lifecycle's event lines: the event name and its sanitised context.

#include "core/database/tools/ensure_master_schema.hpp"
#include "core/logging/logger.hpp"
#include "core/utils/value.hpp"

namespace core::database::tools::ensure_master_schema::detail {

namespace {

namespace logger = core::logging::logger;

// The logger is looked up on the first event and the reference kept; C++ initialises a local
// static once, even when several threads arrive together.
logger::Logger& component_logger() {
  static logger::Logger& log = logger::get_logger("core.database.tools.ensure_master_schema");
  return log;
}

// format_event(event, sanitize_context(context)).
std::string event_line(std::string_view event, const LogContext& context) {
  utils::value::Dict values;
  for (const auto& [name, value] : context) {
    // An unset value is stored as None, not dropped, so its name still reaches the sanitiser.
    values.set(utils::value::Value(name), value ? utils::value::Value(*value) : utils::value::Value());
  }
  return logger::format_event(event, logger::sanitize_context(values));
}

}  // namespace

void _log(std::string_view event, const LogContext& context) {
  component_logger().info(event_line(event, context));
}

// `error` may be null for a failure event without an exception of its own, as after a successful
// restore.
void _log_error(std::string_view event, const LogContext& context, std::exception_ptr error) {
  component_logger().error(event_line(event, context), std::move(error));
}

}  // namespace core::database::tools::ensure_master_schema::detail
