#pragma once

// Rows to a JSON file, as Python's json.dump(data, f, indent=2,
// ensure_ascii=False, default=to_jsonable) writes them through a file opened
// in text mode.
//
// The steps, in order: refuse empty data (ValueError "Cannot export empty
// data"); give the path the suffix ".json" (pathlib's rule, as the CSV
// export); check that every row has row 0's set of keys (ValueError "Row 1
// has inconsistent keys. Expected ['id', 'name'], got ['id', 'title']", both
// lists sorted by code point); then create the folder and write the file.
// Nothing on disk is touched before these checks pass.
//
// The file: one array of one object per row, members in each row's own
// order, two blanks per level, "[]" and "{}" for empty containers, no final
// line break; UTF-8 with non-ASCII kept, escapes only for '"', '\\' and
// control characters; NaN and Infinity bare; members of text and integer
// enumerations as their values; every other value through `to_jsonable`.
// Line breaks are CR LF on Windows and LF elsewhere. A value that
// `to_jsonable` refuses raises its TypeError unchanged, and the file keeps
// the text written before that value. A text holding a lone surrogate is
// refused as Python's UTF-8 file refuses the piece json.dump writes it in (a
// key or a member's value alone; an array element with the "," or "[", line
// break and indent before it, translated first): UnicodeEncodeError
// "'utf-8' codec can't encode character '\udc80' in position 2: surrogates
// not allowed", the position counted in code points within that piece, and
// the file keeps the text before the piece.
//
// An operating-system error while the folder is made or the file written
// becomes OSError "Failed to write JSON file to <path>: <error>" whose cause
// is the caught error. Any thread, one call per file.

#include <optional>
#include <string>
#include <vector>

#include "core/utils/value.hpp"

namespace core::database::tools::export_data_to_json {

using Rows = std::vector<utils::value::Dict>;

void export_data_to_json(const Rows& data, const std::string& filepath);
void export_data_to_json(std::nullopt_t, const std::string& filepath);

// ".json"
std::string _get_file_extension();

namespace detail {
// The JSON text as json.dump writes it, before newline translation.
std::string json_text(const Rows& data);
}  // namespace detail

}  // namespace core::database::tools::export_data_to_json
