#pragma once

// Whether and how the data-service layer traces SQL statements: an immutable
// value, compared field by field, safe to share between threads.

#include <string>
#include <utility>

#include "core/logging/facility.hpp"

namespace core::logging::sql_logging_policy {

class SqlLoggingPolicy {
 public:
  // The name given to get_logger for the trace logger (so the default
  // logger is vxl.sqlalchemy.engine), the level set on it when tracing is
  // on, and whether tracing is installed at all.
  explicit SqlLoggingPolicy(std::string logger_name = "sqlalchemy.engine", int level = facility::WARNING,
                            bool enabled = false)
      : logger_name_(std::move(logger_name)), level_(level), enabled_(enabled) {}

  // The policy with every field at its default (`default` is a keyword in C++).
  static SqlLoggingPolicy default_() { return SqlLoggingPolicy(); }

  const std::string& logger_name() const noexcept { return logger_name_; }
  int level() const noexcept { return level_; }
  bool enabled() const noexcept { return enabled_; }

  friend bool operator==(const SqlLoggingPolicy&, const SqlLoggingPolicy&) = default;

 private:
  std::string logger_name_;
  int level_;
  bool enabled_;
};

}  // namespace core::logging::sql_logging_policy
