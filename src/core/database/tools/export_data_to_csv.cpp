#include "core/database/tools/export_data_to_csv.hpp"

#include "core/database/tools/detail/export_common.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/text.hpp"

namespace core::database::tools::export_data_to_csv {

namespace value = utils::value;

namespace {

// Python's csv writer: a text (text enumeration members included) as it is,
// None empty, everything else by str().
std::string field_text(const value::Value& v) {
  switch (v.kind()) {
    case value::Kind::none: return {};
    case value::Kind::text: return v.as_text();
    case value::Kind::enum_member: {
      const value::EnumMember& m = v.as_enum();
      const auto base = m.type->base();
      if ((base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) && m.value().is_text())
        return m.value().as_text();
      return value::str(v);
    }
    default: return value::str(v);
  }
}

bool needs_quotes(const std::string& field) {
  return field.find_first_of(",\"\r\n") != std::string::npos;
}

void append_field(std::string& out, const std::string& field) {
  if (!needs_quotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_record(std::string& out, const std::vector<std::string>& fields) {
  if (fields.size() == 1 && fields.front().empty()) {
    out += "\"\"\r\n";
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    append_field(out, fields[i]);
  }
  out += "\r\n";
}

// One record as Python's writer hands it to a file encoding UTF-8, which
// refuses a record holding a lone surrogate (UnicodeEncodeError, its
// position counted within the record) before any of it is written.
void append_encodable(std::string& out, const std::vector<std::string>& fields) {
  std::string record;
  append_record(record, fields);
  utils::check_utf8_encodable(record);
  out += record;
}

// The text as the file receives it: the header record, then, once every row
// is converted as `_json_safe_rows` converts it (each row in its own key
// order), one record per row, its fields in the header's order. On a
// refusal `out` holds what the file then holds: a value json refuses leaves
// the header alone; a record that cannot be encoded ends the text before it.
void append_csv(std::string& out, const Rows& data) {
  const value::Dict& first = data.front();
  std::vector<std::string> fields;
  for (const auto& [k, unused] : first) fields.push_back(field_text(k));
  append_encodable(out, fields);
  const Rows safe = detail::_json_safe_rows(data);
  for (const value::Dict& row : safe) {
    std::size_t i = 0;
    for (const auto& [k, unused] : first) {
      const value::Value* v = row.find(k);
      fields[i++] = v ? field_text(*v) : std::string();
    }
    append_encodable(out, fields);
  }
}

void export_rows(const Rows* data, const std::string& filepath) {
  static const Rows kNone;
  if (data == nullptr) data = &kNone;
  tools::detail::check_rows(*data, false);
  const std::string path = tools::detail::force_suffix(filepath, _get_file_extension());
  tools::detail::guarded_write(path, "CSV", [&] {
    std::string text;
    try {
      append_csv(text, *data);
    } catch (const utils::Error&) {
      platform::fs::write_file(path, text);
      throw;
    }
    platform::fs::write_file(path, text);
  });
}

}  // namespace

std::string _get_file_extension() { return ".csv"; }

void export_data_to_csv(const Rows& data, const std::string& filepath) { export_rows(&data, filepath); }
void export_data_to_csv(std::nullopt_t, const std::string& filepath) { export_rows(nullptr, filepath); }

namespace detail {

value::Value _json_safe_value(const value::Value& v) {
  if (v.is_dict() || v.is_list()) return value::Value(utils::pyjson::dumps(v));
  return v;
}

Rows _json_safe_rows(const Rows& data) {
  Rows out;
  out.reserve(data.size());
  for (const value::Dict& row : data) {
    value::Dict safe;
    for (const auto& [k, v] : row) safe.set(k, _json_safe_value(v));
    out.push_back(std::move(safe));
  }
  return out;
}

std::string csv_text(const Rows& data) {
  std::string text;
  append_csv(text, data);
  return text;
}

}  // namespace detail

}  // namespace core::database::tools::export_data_to_csv
