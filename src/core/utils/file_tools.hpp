#pragma once

// Where the application keeps its per-user data.

#include <string>

namespace core::utils {

// The application's per-user data folder (platformdirs' user data folder for
// the application and author names without blanks; on Windows
// <Local AppData>\VexloSoftwareLLC\Vexlo), computed afresh on every call. Only
// with `ensure_exists` are the folder and its missing parents created; with
// false nothing is created and the folder need not exist. Errors of the
// known-folder lookup reach the caller unchanged.
std::string app_data_dir(bool ensure_exists = true);

}  // namespace core::utils
