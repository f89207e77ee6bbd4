#pragma once

// Test declarations of six catalog tables (manufacturer, model, spec_base,
// fletch_spec, front_collar_spec, community_link) with every construct of the
// shipped baseline, over test codecs for scaled integers and 16-byte UUIDs;
// and readers of a database file's schema.

#include <cstdint>
#include <string>
#include <vector>

#include "core/database/records.hpp"

namespace records_test {

namespace rec = core::database::records;

// The shared registry of the six declarations (built once).
const rec::Registry& catalog();
const rec::Mapper& mapper(const char* class_name);

// A time that moves forward one microsecond per reading: the layer's insert
// and update defaults of `updated_at` read it.
core::utils::datetime::DateTime next_time();
// A UUID from a counter (the layer's key default reads it).
core::utils::uuid::Uuid next_uuid();
core::utils::uuid::Uuid uuid_from_text(const std::string& text);

// A stored number: value times scale, rounded half away from zero.
rec::ColumnTypePtr scaled(std::int64_t scale);
// A UUID: 16 bytes; a UUID, its 16 bytes or its text bind alike.
rec::ColumnTypePtr uuid_blob();

struct MasterRow {
  std::string type, name, tbl_name;
  std::string sql;  // "<NULL>" for autoindexes
  friend bool operator==(const MasterRow&, const MasterRow&) = default;
};
// sqlite_master ordered by name.
std::vector<MasterRow> master_rows(const std::string& path);
// Runs a script on a new file.
void run_script(const std::string& path, const std::string& sql);
// The baseline revision's `upgrade_sql`, read through the script directory.
std::string baseline_upgrade_sql();
// A new file with the six tables made from the declarations.
void create_from_declarations(const std::string& path);

}  // namespace records_test
