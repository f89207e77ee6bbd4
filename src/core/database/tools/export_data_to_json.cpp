#include "core/database/tools/export_data_to_json.hpp"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/database/tools/detail/export_common.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/text.hpp"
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
  std::exception_ptr refusal;  // the fallback's or the file's error; `text` is then the part before it
};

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

// The piece of the text that json.dump hands to the file in one write and
// that holds the first text the file cannot encode (a lone surrogate), as
// [begin, end); none when all of it can be encoded. The pieces holding a
// text are a key or a member's value alone, and an array element together
// with the "[" or "," and the line break and indent before it.
std::optional<std::pair<std::size_t, std::size_t>> unencodable_piece(const std::string& text) {
  if (utils::is_valid_utf8(text)) return std::nullopt;
  std::vector<char> open;  // '[' or '{' of each enclosing container
  std::size_t element_start = 0;  // the "[" or "," before the current array element
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '[' || c == '{') open.push_back(c);
    if (c == ']' || c == '}') open.pop_back();
    if (c == '[' || c == ',') element_start = i;
    if (c != '"') {
      ++i;
      continue;
    }
    const std::size_t begin = !open.empty() && open.back() == '[' ? element_start : i;
    bool refused = false;
    for (++i; text[i] != '"';) {
      if (text[i] == '\\') {
        i += 2;
        continue;
      }
      const char32_t cp = utils::next_code_point(text, i);
      if (cp >= 0xD800 && cp <= 0xDFFF) refused = true;
    }
    ++i;
    if (refused) return std::pair{begin, i};
  }
  return std::nullopt;
}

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
  // The file refuses the piece, translated as it is written, and keeps what
  // came before it.
  if (const auto piece = unencodable_piece(out.text)) {
    try {
      utils::check_utf8_encodable(platform_newlines(out.text.substr(piece->first, piece->second - piece->first)));
    } catch (const utils::UnicodeEncodeError&) {
      out.refusal = std::current_exception();
    }
    out.text.resize(piece->first);
  }
  return out;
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
