#pragma once

// Rows to a CSV file, as Python's csv.DictWriter writes them with its
// defaults.
//
// A row is a mapping from column name to value; row 0 names the columns and
// their order. The steps, in order: refuse empty data (ValueError "Cannot
// export empty data"); give the path the suffix ".csv" (pathlib's rule: the
// final suffix replaced, or added when there is none, so rows.tar.gz becomes
// rows.tar.csv and rows. becomes rows..csv; ValueError for a path without a
// final name); check that every row has row 0's set of keys (ValueError
// "Row 2 has inconsistent keys. Expected ['id', 'name'], got ['id',
// 'title']", each list in its row's own order); then create the folder and
// write the file. Nothing on disk is touched before these checks pass.
//
// The file: UTF-8 without a byte-order mark, written as bytes on every
// platform. The header record, then one record per row in the header's
// column order. A field is quoted only when it holds a comma, a double quote,
// CR or LF, inner quotes doubled; a record whose only field is empty is
// written `""`; every record ends CR LF. Field text is Python's str() (None
// empty, True, 1e+16, b'ab'; a member of a text enumeration its value); a
// mapping or list is its json.dumps text with the defaults (ASCII escapes,
// NaN bare). Every row is converted, in its own key order, before the first
// data record is written, so a value json cannot encode (TypeError, passed
// unchanged; of two in a row, the first in that row's order) leaves the
// header alone in the file. A record holding a lone surrogate is refused as
// Python's UTF-8 file refuses it (UnicodeEncodeError "'utf-8' codec can't
// encode character '\udc80' in position 3: surrogates not allowed", the
// position counted in code points within the record): the file then holds
// the records before it.
//
// An operating-system error while the folder is made or the file written
// becomes OSError "Failed to write CSV file to <path>: <error>" whose cause is
// the caught error. Pure apart from the file; any thread, one call per file.

#include <optional>
#include <string>
#include <vector>

#include "core/utils/value.hpp"

namespace core::database::tools::export_data_to_csv {

using Rows = std::vector<utils::value::Dict>;

void export_data_to_csv(const Rows& data, const std::string& filepath);
// Absent data: refused as empty.
void export_data_to_csv(std::nullopt_t, const std::string& filepath);

// ".csv"
std::string _get_file_extension();

namespace detail {
// A new row per row, mappings and lists replaced by their JSON text.
Rows _json_safe_rows(const Rows& data);
utils::value::Value _json_safe_value(const utils::value::Value& value);
// The CSV text of the rows as written to the file (header included); the
// refusals of the export.
std::string csv_text(const Rows& data);
}  // namespace detail

}  // namespace core::database::tools::export_data_to_csv
