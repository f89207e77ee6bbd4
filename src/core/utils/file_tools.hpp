#pragma once

// Where the application keeps its per-user data, configuration and cache,
// and the listing of a folder.
//
// Knowing a folder and creating it are separate steps: computing the folders
// creates nothing, and loading this code computes nothing. The three folders
// are computed on first use, once per process (later changes of the
// environment are not seen); `app_data_dir` computes the data folder afresh
// on every call. Only `ensure_app_dirs` and `app_data_dir(true)` create
// folders. Everything here is safe on any thread.
//
// Folder names: the application "Vexlo" and the author "VexloSoftwareLLC"
// (the identity constants without blanks). Windows: data = configuration =
// <Local AppData>\VexloSoftwareLLC\Vexlo, cache = that folder's "Cache".
// Elsewhere platformdirs' XDG rules: $XDG_DATA_HOME, $XDG_CONFIG_HOME and
// $XDG_CACHE_HOME unless blank, else ~/.local/share, ~/.config and ~/.cache,
// each followed by "Vexlo".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::utils {

// The application's per-user data folder, computed afresh on every call. Only
// with `ensure_exists` are the folder and its missing parents created; with
// false nothing is created and the folder need not exist. Errors of the
// known-folder lookup reach the caller unchanged.
std::string app_data_dir(bool ensure_exists = true);

}  // namespace core::utils

namespace core::utils::file_tools {

// The three folders, computed on the first call of each; a failed lookup
// throws the platform's OSError (and is tried again on the next call).
const std::string& APP_LOCAL_DATA_DIR();
const std::string& APP_CONFIG_DIR();
const std::string& APP_CACHE_DIR();

// Creates the data, the configuration and the cache folder, in this order,
// each with its missing parents; existing folders are left as they are. The
// file system's error of a folder that cannot be created passes unchanged
// (folders made before it stay).
void ensure_app_dirs();

// The entries directly in `directory` (files and folders alike, hidden ones
// included, never descending) whose names match "*" + `extension` by
// Python's fnmatch rules ("*", "?", "[seq]", "[!seq]", an unclosed "["
// literal; no dot added), ignoring letter case on Windows; each as the
// folder's path joined with the name, in the order the system lists them.
// ValueError "<path> is not a valid directory." when `directory` is no
// existing folder; the file system's OSError when it cannot be read.
std::vector<std::string> list_files(const std::string& directory,
                                    const std::optional<std::string>& extension = std::nullopt);

// Whether `name` matches the fnmatch `pattern`, by code points and exactly
// (callers fold letter case themselves).
bool fnmatch_exact(std::string_view name, std::string_view pattern);

}  // namespace core::utils::file_tools
