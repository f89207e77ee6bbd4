#pragma once

// `import_all_models`: runs every module initialiser below a package, so
// that all records declared there are known to their registry.
//
// C++ has no import system; a `ModuleRegistry` stands for it: named module
// initialisers (dotted names, packages marked), each run at most once
// successfully. `import_all_models` runs the package itself, then every
// module and subpackage below it depth first, the members of each package in
// ascending order of their names, a subpackage followed at once by its own
// members. A registry is built by its owner (a function-local static), not
// at load time; it may be used from several threads (one lock serialises the
// runs, as an import lock does).
//
// Throws: ModuleNotFoundError "No module named 'x'" for a package that is not
// registered; AttributeError "module 'x' has no attribute '__path__'" for a
// module that is no package; the first failing initialiser's own error,
// unchanged: the modules run before it stay run, those after it are not run,
// and a later call runs the failed one again.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/errors.hpp"

namespace vxl_shared::core::database::tools::import_tools {

VXL_DEFINE_ERROR(ImportError, ::core::utils::Error);
VXL_DEFINE_ERROR(ModuleNotFoundError, ImportError);

class ModuleRegistry {
 public:
  using Initialiser = std::function<void()>;

  // Registers a module (`is_package`: it may have members). A second
  // registration of a name replaces the first one's initialiser.
  void add(std::string dotted_name, Initialiser init, bool is_package = false);
  // Runs the module's initialiser unless it ran before (importlib.import_module).
  void import_module(std::string_view dotted_name);
  bool imported(std::string_view dotted_name) const;

 private:
  friend void import_all_models(ModuleRegistry& registry, std::string_view package);
  struct Module {
    Initialiser init;
    bool is_package = false;
  };
  // Ordered by name components, which is the walk order.
  struct WalkOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  void run_locked(const std::string& name, const Module& module);
  mutable std::recursive_mutex mutex_;
  std::map<std::string, Module, WalkOrder> modules_;
  std::set<std::string, std::less<>> imported_;
};

void import_all_models(ModuleRegistry& registry, std::string_view package);

}  // namespace vxl_shared::core::database::tools::import_tools
