/*
 * Keeps named initialisers in a map sorted by dotted-name component and runs each until it has
 * succeeded once. Both import functions take the registry's lock, look the name up and hand the
 * entry to `run_locked`, which relies on its caller holding that lock. The mutex is recursive, so
 * an initialiser may import further modules of the same registry on its own thread.
 */
#include "vxl_shared/core/database/tools/import_tools.hpp"

#include <utility>

namespace vxl_shared::core::database::tools::import_tools {

bool ModuleRegistry::WalkOrder::operator()(std::string_view a, std::string_view b) const noexcept {
  // Component by component: "p.a" < "p.a.x" < "p.a_b" < "p.b".
  while (true) {
    const auto ea = a.find('.');
    const auto eb = b.find('.');
    const std::string_view ca = a.substr(0, ea);
    const std::string_view cb = b.substr(0, eb);
    if (ca != cb) return ca < cb;
    // The name that ends first is the package and sorts before its members; two names that end
    // together are equal and give false, as a map ordering must.
    if (ea == std::string_view::npos || eb == std::string_view::npos)
      return ea == std::string_view::npos && eb != std::string_view::npos;
    a.remove_prefix(ea + 1);
    b.remove_prefix(eb + 1);
  }
}

void ModuleRegistry::add(std::string dotted_name, Initialiser init, bool is_package) {
  std::lock_guard lock(mutex_);
  modules_[std::move(dotted_name)] = Module{std::move(init), is_package};
}

bool ModuleRegistry::imported(std::string_view dotted_name) const {
  std::lock_guard lock(mutex_);
  return imported_.find(dotted_name) != imported_.end();
}

void ModuleRegistry::run_locked(const std::string& name, const Module& module) {
  if (imported_.find(name) != imported_.end()) return;
  if (module.init) module.init();  // a failure leaves it unimported
  imported_.insert(name);
}

void ModuleRegistry::import_module(std::string_view dotted_name) {
  std::lock_guard lock(mutex_);
  const auto it = modules_.find(dotted_name);
  if (it == modules_.end()) throw ModuleNotFoundError("No module named '" + std::string(dotted_name) + "'");
  run_locked(it->first, it->second);
}

void import_all_models(ModuleRegistry& registry, std::string_view package) {
  std::lock_guard lock(registry.mutex_);
  const auto it = registry.modules_.find(package);
  if (it == registry.modules_.end()) throw ModuleNotFoundError("No module named '" + std::string(package) + "'");
  // The package runs before the `is_package` test, so a plain module is already imported when the
  // AttributeError leaves.
  registry.run_locked(it->first, it->second);
  if (!it->second.is_package)
    throw ::core::utils::AttributeError("module '" + std::string(package) + "' has no attribute '__path__'");
  const std::string prefix = std::string(package) + ".";
  // Members follow their package without a gap in this order, so the first name lacking the prefix
  // ends the walk. The prefix's final dot keeps "pq" from counting as a member of "p".
  for (auto m = std::next(it); m != registry.modules_.end(); ++m) {
    if (m->first.compare(0, prefix.size(), prefix) != 0) break;
    registry.run_locked(m->first, m->second);
  }
}

}  // namespace vxl_shared::core::database::tools::import_tools
