// The lifecycle's event lines.

#include "core/database/tools/ensure_master_schema.hpp"

namespace core::database::tools::ensure_master_schema::detail {

void _log(std::string_view, const LogContext&) {}

void _log_error(std::string_view, const LogContext&, std::exception_ptr) {}

}  // namespace core::database::tools::ensure_master_schema::detail
