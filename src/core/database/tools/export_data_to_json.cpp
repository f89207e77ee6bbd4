#include "core/database/tools/export_data_to_json.hpp"

#include <exception>

#include "core/database/tools/detail/export_common.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "vxl_shared/core/tools/canonical_json_hash.hpp"

namespace core::database::tools::export_data_to_json {

namespace value = utils::value;
namespace pyjson = utils::pyjson;

namespace {

// Stands in the text for the value the fallback refused, so that the text
// before it can be written as json.dump would have written it.
constexpr const char* kRefused = "\x01vxl-export-refused-value\x02\x03";

value::Value rows_value(const Rows& data) {
  std::vector<value::Value> items;
  items.reserve(data.size());
  for (const auto& row : data) items.push_back(value::Value::dict(row));
  return value::Value::list(std::move(items));
}

struct Encoded {
  std::string text;
  std::exception_ptr refusal;  // the fallback's error; `text` is then the part before it
};

Encoded encode(const Rows& data) {
  Encoded out;
  pyjson::DumpOptions options;
  options.indent = pyjson::indent_spaces(2);
  options.ensure_ascii = false;
  options.default_hook = [&out](const value::Value& v) -> value::Value {
    if (out.refusal) return value::Value();
    try {
      return vxl_shared::core::tools::to_jsonable(v);
    } catch (const std::exception&) {
      out.refusal = std::current_exception();
      return value::Value(kRefused);
    }
  };
  out.text = pyjson::dumps(rows_value(data), options);
  if (out.refusal) {
    const std::string marker = pyjson::encode_string(kRefused, false);
    const std::size_t at = out.text.find(marker);
    out.text.resize(at == std::string::npos ? 0 : at);
  }
  return out;
}

std::string platform_newlines(std::string text) {
#ifdef _WIN32
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

void export_rows(const Rows* data, const std::string& filepath) {
  static const Rows kNone;
  if (data == nullptr) data = &kNone;
  tools::detail::check_rows(*data, true);
  const std::string path = tools::detail::force_suffix(filepath, _get_file_extension());
  std::exception_ptr refusal;
  tools::detail::guarded_write(path, "JSON", [&] {
    Encoded encoded = encode(*data);
    platform::fs::write_file(path, platform_newlines(std::move(encoded.text)));
    refusal = encoded.refusal;
  });
  if (refusal) std::rethrow_exception(refusal);
}

}  // namespace

std::string _get_file_extension() { return ".json"; }

void export_data_to_json(const Rows& data, const std::string& filepath) { export_rows(&data, filepath); }
void export_data_to_json(std::nullopt_t, const std::string& filepath) { export_rows(nullptr, filepath); }

namespace detail {
std::string json_text(const Rows& data) {
  Encoded encoded = encode(data);
  if (encoded.refusal) std::rethrow_exception(encoded.refusal);
  return encoded.text;
}
}  // namespace detail

}  // namespace core::database::tools::export_data_to_json
