/*
 * Builds the per-user data, config and cache paths under the local application data folder.
 * local_app_data asks the system on each call, and the other functions append the author first and
 * then the application.
 */
#include "core/platform/known_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::known_folders {

std::string local_app_data() {
  PWSTR path = nullptr;
  // KF_FLAG_DEFAULT: the folder as the system names it, in its long form.
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  if (FAILED(hr) || path == nullptr) {
    if (path != nullptr) CoTaskMemFree(path);
    const unsigned long code = static_cast<unsigned long>(hr);
    // An HRESULT that wraps a Win32 error is cut to its low 16 bits, so 0x80070005 becomes 5;
    // other codes are passed on whole.
    utils::throw_winerror(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? (code & 0xFFFFu) : code);
  }
  std::string out = utils::from_utf16(reinterpret_cast<const char16_t*>(path));
  CoTaskMemFree(path);
  if (!fs::is_absolute(out)) {
    utils::throw_winerror(ERROR_PATH_NOT_FOUND, out);
  }
  return out;
}

std::string user_data_dir(std::string_view appname, std::string_view appauthor) {
  return fs::join(fs::join(local_app_data(), appauthor), appname);
}

// Configuration and data share one folder, so their file names must not clash.
std::string user_config_dir(std::string_view appname, std::string_view appauthor) {
  return user_data_dir(appname, appauthor);
}

std::string user_cache_dir(std::string_view appname, std::string_view appauthor) {
  return fs::join(user_data_dir(appname, appauthor), "Cache");
}

}  // namespace core::platform::known_folders
