/*
 * Provides a registry whose probes and reads throw ENOSYS, so callers see an error and not a
 * missing value.
 */
#include "core/platform/registry.hpp"

#include <cerrno>

#include "core/utils/errors.hpp"

namespace core::platform::registry {

namespace {

class NoRegistry final : public Registry {
 public:
  void probe_key(Hive, const std::string&) const override { utils::throw_errno(ENOSYS); }
  std::optional<Value> read_value(Hive, const std::string&, const std::string&) const override {
    utils::throw_errno(ENOSYS);
  }
};

}  // namespace

const Registry& system_registry() {
  // Built on first use and shared by all callers.
  static const NoRegistry registry;
  return registry;
}

}  // namespace core::platform::registry
