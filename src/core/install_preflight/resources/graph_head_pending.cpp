// Placeholder until the reader of migration declarations lands: reads plain
// one-line declarations only.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/graph_head.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;

// Collects revision and parent from text lines, then takes the one revision that is nobody's
// parent. Declarations count only when they start at the first column and have exactly one space
// on each side of the equals sign.
std::string graph_head(const std::string& root) {
  const std::string versions = fs::join(root, "versions");
  std::vector<std::string> names;
  try {
    names = fs::list_directory(versions);
  } catch (const core::utils::OSError& e) {
    throw ResourceRefusedError("Cannot list migrations in " + root + ": " + e.message());
  }
  std::map<std::string, std::optional<std::string>> history;
  for (const auto& name : names) {
    if (!core::utils::ends_with(name, ".py") || name == "__init__.py") continue;
    const std::string text = fs::read_file(fs::join(versions, name));
    std::optional<std::string> revision;
    std::optional<std::string> parent;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      // A last line without a newline still gets read: it ends at the end of the text.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const auto value = [&](const std::string& key) -> std::optional<std::string> {
        if (!core::utils::starts_with(line, key + " = ")) return std::nullopt;
        std::string v = line.substr(key.size() + 3);
        // For revision = "ab12" the remainder is six characters including its quotes, and
        // substr(1, 4) gives ab12. An unquoted value such as None gives an empty text instead.
        if (v.size() >= 2 && v.front() == '"') return v.substr(1, v.size() - 2);
        return std::string();
      };
      // A later matching line in the same file replaces the earlier value.
      if (auto v = value("revision")) revision = v;
      if (auto v = value("down_revision")) parent = v;
      start = end + 1;
    }
    if (!revision) throw ResourceRefusedError("Indeterminate migration declarations: " + name);
    // An absent parent line and an empty parent value both mark the start of the history.
    history[*revision] = (parent && !parent->empty()) ? parent : std::nullopt;
  }
  std::set<std::string> heads;
  for (const auto& [rev, parent] : history) heads.insert(rev);
  for (const auto& [rev, parent] : history) {
    if (parent) heads.erase(*parent);
  }
  // An empty folder fails here too, since it gives no heads.
  if (heads.size() != 1) throw ResourceRefusedError("Expected one migration head in " + root);
  return *heads.begin();
}

}  // namespace core::install_preflight::resources
