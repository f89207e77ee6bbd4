#pragma once

// Internal to the CSV and JSON exports: the steps they share.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/value.hpp"

namespace core::database::tools::detail {

// The path with `suffix` forced by pathlib's with_suffix rule; ValueError
// "PosixPath('/') has an empty name" for a path without a final name.
std::string force_suffix(const std::string& path, std::string_view suffix);

// ValueError "Cannot export empty data" for no rows; the key check of every
// row against row 0 (`sorted`: lists by code point, else in row order).
void check_rows(const std::vector<utils::value::Dict>& data, bool sorted);

// Creates the file's folder and runs `write`, turning OSErrors into
// "Failed to write <kind> file to <path>: <error>" with the cause set.
void guarded_write(const std::string& path, std::string_view kind, const std::function<void()>& write);

}  // namespace core::database::tools::detail
