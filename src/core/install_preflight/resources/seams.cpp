/*
 * Keeps the process-wide hook in a function-local static, built on first use, which set_hook
 * replaces and reach calls if non-empty.
 */
#include "core/install_preflight/resources/seams.hpp"

namespace core::install_preflight::resources::seams {

namespace {
Hook& current() {
  static Hook hook;
  return hook;
}
}  // namespace

void set_hook(Hook hook) { current() = std::move(hook); }

void reach(Point point, const std::string& path) {
  if (const Hook& hook = current()) hook(point, path);
}

}  // namespace core::install_preflight::resources::seams
