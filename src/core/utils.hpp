#pragma once

// The utilities package: the per-user folders, the folder listing and the
// value tools. Including it computes, creates and registers nothing (the
// folders are computed on first use).

#include "core/utils/file_tools.hpp"
#include "core/utils/tools.hpp"

namespace core::utils {

using file_tools::list_files;
using file_tools::APP_CONFIG_DIR;
using file_tools::APP_CACHE_DIR;
using file_tools::APP_LOCAL_DATA_DIR;
using file_tools::ensure_app_dirs;
using tools::deep_freeze;
using tools::auto_cast;
using tools::string_normalize;
using tools::pretty_name;
using tools::to_time;
// app_data_dir is defined in this namespace (core/utils/file_tools.hpp).
using tools::get_nested_dict_value;

}  // namespace core::utils
