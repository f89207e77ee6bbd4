// Build tool: writes the installer's migration resource manifest of a build
// output folder, and records a released build's files in the release history.
//
//   vxl-resource-manifest build --dist DIR --history FILE --target-version V --output FILE
//   vxl-resource-manifest record --dist DIR --history FILE
//
// `build` prints the manifest's SHA-256 (what the installer binds) and
// rewrites the output only when its bytes change. `record` adds the ownership
// digests of the dist's tree files to the history and rewrites it.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/install_preflight/resources/build.hpp"
#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/install_preflight/resources/plan.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"

namespace {

namespace fs = core::platform::fs;
namespace res = core::install_preflight::resources;
namespace json = core::utils::json;
using Node = res::History::Ref;

int usage() {
  std::fputs(
      "usage: vxl-resource-manifest build --dist DIR --history FILE --target-version V --output FILE\n"
      "       vxl-resource-manifest record --dist DIR --history FILE\n",
      stderr);
  return 2;
}

void write_if_changed(const std::string& path, const std::string& bytes) {
  if (const auto meta = fs::stat_if_exists(path); meta && meta->is_regular()) {
    if (fs::read_file(path) == bytes) return;
  }
  fs::write_file(path, bytes);
}

res::History read_history(const std::string& path) { return res::read_history(fs::read_file(path)); }

// The history as a value of our own JSON (the history never holds numbers
// other than its format version; any other number becomes null).
json::Value to_value(const Node& j) {
  if (j.is_object()) {
    json::Object o;
    j.each([&](const Node& v) { o.emplace(v.name(), to_value(v)); });
    return o;
  }
  if (j.is_array()) {
    json::Array a;
    j.each([&](const Node& v) { a.push_back(to_value(v)); });
    return a;
  }
  switch (j.kind()) {
    case res::History::Kind::string: return std::string(j.text());
    case res::History::Kind::boolean: return j.node().boolean;
    case res::History::Kind::integer: return j.node().integer;
    default: return nullptr;
  }
}

int record(const std::string& dist, const std::string& history_path) {
  const res::History read = read_history(history_path);
  res::validate_history(read);
  json::Value history = to_value(read.root());
  for (const std::string_view tree_view : res::RESOURCE_TREES) {
    const std::string tree(tree_view);
    const std::string root = res::tree_path(fs::normalize_text(dist), tree);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [path, digests] : res::inventory_tree(root).files) {
      files.emplace_back(path, fs::read_file(res::tree_path(root, path)));
    }
    json::Value& entry = history["trees"][tree];
    for (const auto& [path, digests] : res::history_entries(files)) {
      std::set<std::string> merged;
      if (const json::Value* known = entry.find(path)) {
        for (const auto& d : known->as_array()) merged.insert(d.as_string());
      }
      merged.insert(digests.begin(), digests.end());
      entry[path] = json::Array(merged.begin(), merged.end());
    }
  }
  fs::write_file(history_path, res::canonical_json(history));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  if ((argc - 2) % 2 != 0) return usage();
  const auto option = [&](const char* name) -> const std::string* {
    const auto it = options.find(name);
    return it == options.end() ? nullptr : &it->second;
  };
  try {
    if (command == "build") {
      const auto* dist = option("--dist");
      const auto* history = option("--history");
      const auto* version = option("--target-version");
      const auto* output = option("--output");
      if (!dist || !history || !version || !output) return usage();
      const std::string bytes = res::canonical_json(res::build_manifest(*dist, read_history(*history), *version));
      write_if_changed(*output, bytes);
      std::printf("%s\n", res::sha256_bytes(bytes).c_str());
      return 0;
    }
    if (command == "record") {
      const auto* dist = option("--dist");
      const auto* history = option("--history");
      if (!dist || !history) return usage();
      return record(*dist, *history);
    }
    return usage();
  } catch (const res::ResourceRefusedError& e) {
    std::fprintf(stderr, "refused: %s\n", e.message().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", core::utils::describe(e).c_str());
  }
  return 1;
}
