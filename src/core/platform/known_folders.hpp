#pragma once

// Per-user folders the way platformdirs names them (no version, not roaming,
// opinion on). Computing a folder never creates it. Safe on any thread.

#include <string>
#include <string_view>

namespace core::platform::known_folders {

// The user's Local AppData known folder in its long form (Windows); a failed
// lookup throws OSError, never yields a relative path. Elsewhere the XDG data
// home ($XDG_DATA_HOME when it is not blank by Python's str.strip, else
// ~/.local/share), which
// platformdirs uses in its place.
std::string local_app_data();

// platformdirs' user_data_dir for `appname` and `appauthor`: on Windows the
// Local AppData folder, then the author, then the application; elsewhere the
// XDG data home, then the application (the author is not used there).
std::string user_data_dir(std::string_view appname, std::string_view appauthor);

// platformdirs' user_config_dir: on Windows the same folder as
// user_data_dir; elsewhere $XDG_CONFIG_HOME when it is not blank (by
// Python's str.strip), else ~/.config, then the application.
std::string user_config_dir(std::string_view appname, std::string_view appauthor);

// platformdirs' user_cache_dir: on Windows user_data_dir's folder "Cache";
// elsewhere $XDG_CACHE_HOME when it is not blank, else ~/.cache, then the
// application.
std::string user_cache_dir(std::string_view appname, std::string_view appauthor);

}  // namespace core::platform::known_folders
