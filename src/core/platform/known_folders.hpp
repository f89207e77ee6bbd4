#pragma once

// Per-user folders the way platformdirs names them (no version, not roaming).

#include <string>
#include <string_view>

namespace core::platform::known_folders {

// The user's Local AppData known folder in its long form (Windows); a failed
// lookup throws OSError, never yields a relative path. Elsewhere the XDG data
// home ($XDG_DATA_HOME when it is not blank, else ~/.local/share), which
// platformdirs uses in its place.
std::string local_app_data();

// platformdirs' user_data_dir for `appname` and `appauthor`: on Windows the
// Local AppData folder, then the author, then the application; elsewhere the
// XDG data home, then the application (the author is not used there).
std::string user_data_dir(std::string_view appname, std::string_view appauthor);

}  // namespace core::platform::known_folders
