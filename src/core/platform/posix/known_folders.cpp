#include "core/platform/known_folders.hpp"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"

namespace core::platform::known_folders {

namespace {

// Nothing but white space by Python's str.isspace (U+001C..U+001F, U+0085,
// U+00A0 and the other Unicode spaces count).
bool blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!utils::pystr::isspace(utils::next_code_point(text, i))) return false;
  }
  return true;
}

// os.path.expanduser("~"): $HOME, else the password database. A home that
// cannot be found throws instead of leaving "~" relative.
std::string home() {
  if (const char* h = std::getenv("HOME"); h != nullptr) return h;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (rc != 0) utils::throw_errno(rc);
  if (found == nullptr || found->pw_dir == nullptr) utils::throw_errno(ENOENT);
  return found->pw_dir;
}


// An XDG folder: the variable unless it is unset or blank, else the fallback
// under the home folder.
std::string xdg_folder(const char* variable, std::initializer_list<std::string_view> fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && !blank(value)) return value;
  std::string path = home();
  for (const auto part : fallback) path = fs::join(path, part);
  return path;
}

}  // namespace

std::string local_app_data() { return xdg_folder("XDG_DATA_HOME", {".local", "share"}); }

std::string user_data_dir(std::string_view appname, std::string_view) {
  return fs::join(local_app_data(), appname);
}

std::string user_config_dir(std::string_view appname, std::string_view) {
  return fs::join(xdg_folder("XDG_CONFIG_HOME", {".config"}), appname);
}

std::string user_cache_dir(std::string_view appname, std::string_view) {
  return fs::join(xdg_folder("XDG_CACHE_HOME", {".cache"}), appname);
}

}  // namespace core::platform::known_folders
