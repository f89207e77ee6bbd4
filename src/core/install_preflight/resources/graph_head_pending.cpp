// Placeholder until the reader of migration declarations lands.
#include "core/install_preflight/resources/graph_head.hpp"

#include "core/install_preflight/resources/errors.hpp"

namespace core::install_preflight::resources {

std::string graph_head(const std::string& root) {
  throw ResourceRefusedError("Cannot list migrations in " + root + ": not available");
}

}  // namespace core::install_preflight::resources
