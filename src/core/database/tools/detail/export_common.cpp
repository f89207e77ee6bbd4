/*
 * Checks rows before an export, settles the target's file name, and runs a writing callback with
 * file-system errors reworded. The functions share no state. The exporters call the row check
 * first, then the suffix step, and hand the resulting path to the guarded write, so bad rows or a
 * nameless path are refused before any folder is made.
 */
#include "core/database/tools/detail/export_common.hpp"

#include <algorithm>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::database::tools::detail {

namespace value = utils::value;
namespace fs = platform::fs;

std::string force_suffix(const std::string& path, std::string_view suffix) {
  const std::string normal = fs::normalize_text(path.empty() ? std::string(".") : path);
  const std::string name = fs::file_name(normal);
  if (name.empty() || name == "." || name == "..") {
#ifdef _WIN32
    const char* flavour = "WindowsPath";
#else
    const char* flavour = "PosixPath";
#endif
    std::string shown = normal;
#ifdef _WIN32
    std::replace(shown.begin(), shown.end(), '\\', '/');
#endif
    throw utils::ValueError(std::string(flavour) + "(" + value::repr(value::Value(shown)) + ") has an empty name");
  }
  // A dot starts a suffix only when it is neither the first nor the last character of the name:
  // with ".csv" wanted, ".bashrc" has no suffix and becomes ".bashrc.csv", while "rows.json" loses
  // ".json".
  const std::size_t dot = name.rfind('.');
  std::string old_suffix;
  if (dot != std::string::npos && dot > 0 && dot < name.size() - 1) old_suffix = name.substr(dot);
  if (old_suffix == suffix) return normal;
  return normal.substr(0, normal.size() - old_suffix.size()) + std::string(suffix);
}

namespace {

std::string key_list(std::vector<value::Value> keys, bool sorted) {
  if (sorted) std::sort(keys.begin(), keys.end(), [](const value::Value& a, const value::Value& b) { return value::less(a, b); });
  return value::repr(value::Value::list(std::move(keys)));
}

std::vector<value::Value> keys_of(const value::Dict& row) {
  std::vector<value::Value> out;
  out.reserve(row.size());
  for (const auto& [k, v] : row) out.push_back(k);
  return out;
}

bool same_keys(const value::Dict& a, const value::Dict& b) {
  // With equal sizes, finding each key of `a` in `b` proves the key sets equal; the order of the
  // keys does not matter.
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](const auto& item) { return b.contains(item.first); });
}

}  // namespace

void check_rows(const std::vector<value::Dict>& data, bool sorted) {
  if (data.empty()) throw utils::ValueError("Cannot export empty data");
  const value::Dict& first = data.front();
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (same_keys(first, data[i])) continue;
    throw utils::ValueError("Row " + std::to_string(i) + " has inconsistent keys. Expected " +
                            key_list(keys_of(first), sorted) + ", got " + key_list(keys_of(data[i]), sorted));
  }
}

void guarded_write(const std::string& path, std::string_view kind, const std::function<void()>& write) {
  try {
    // Creating the folder sits inside the try so that its failure gets the same message as a
    // failed write. Errors other than OSError leave unchanged.
    fs::make_directories(fs::parent_path(path));
    write();
  } catch (const utils::OSError& e) {
    utils::OSError wrapped("Failed to write " + std::string(kind) + " file to " + path + ": " + e.message());
    wrapped.set_cause(std::current_exception());
    throw wrapped;
  }
}

}  // namespace core::database::tools::detail
