#include "core/platform/known_folders.hpp"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::platform::known_folders {

namespace {

bool blank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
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

}  // namespace

std::string local_app_data() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && !blank(xdg)) return xdg;
  return fs::join(fs::join(home(), ".local"), "share");
}

std::string user_data_dir(std::string_view appname, std::string_view) {
  return fs::join(local_app_data(), appname);
}

}  // namespace core::platform::known_folders
