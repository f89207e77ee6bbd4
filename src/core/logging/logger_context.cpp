/*
 * Redacts secrets in nested values by key name and renders event lines. sanitize_dict and
 * sanitize_nested call each other down through mappings and sequences, passing the depth along,
 * and is_secret decides for each key whether its value is dropped unseen. Mappings are always
 * rebuilt, while other containers are rebuilt only when they hold a mapping somewhere below.
 * format_event redacts nothing, so a context has to pass through sanitize_context first.
 */
#include "core/logging/logger.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace core::logging::logger {

namespace value = utils::value;
using value::Dict;
using value::Value;

namespace {

constexpr std::string_view kRedacted = "***REDACTED***";
constexpr std::size_t kMaxDepth = 1000;

// Entries must be lower case, because is_secret lowers the key before it compares.
const std::array<std::string_view, 9>& SECRET_KEYS() {
  static const std::array<std::string_view, 9> keys{"secret", "password", "passwd",  "token",  "authorization",
                                                    "apikey", "license_key", "auth", "api_key"};
  return keys;
}

bool is_ascii(std::string_view text) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the test without the
  // cast.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lower(std::string_view text) {
  if (!is_ascii(text)) return utils::pystr::lower(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The text of a key as Python's str methods see it: a text, or a member of
// a text enumeration.
const std::string* key_text(const Value& key) {
  if (key.is_text()) return &key.as_text();
  if (key.is_enum() && key.as_enum().value().is_text()) return &key.as_enum().value().as_text();
  return nullptr;
}

// The whole key has to match: "Token" is secret, "access_token" is not.
bool is_secret(const Value& key) {
  const std::string* text = key_text(key);
  if (text == nullptr) {
    throw utils::AttributeError("'" + key.type_name() + "' object has no attribute 'lower'");
  }
  const std::string low = lower(*text);
  const auto& keys = SECRET_KEYS();
  return std::find(keys.begin(), keys.end(), low) != keys.end();
}

// The outermost mapping is level 1 and each container inside it adds one, so level 1000 passes and
// 1001 throws. This bounds the recursion.
void check_depth(std::size_t depth) {
  if (depth > kMaxDepth) {
    throw utils::ValueError("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }
}

Dict sanitize_dict(const Dict& data, std::size_t depth);

// A container's elements with their mappings sanitised; nullopt when no
// element changed.
std::optional<std::vector<Value>> sanitize_elements(const std::vector<Value>& items, std::size_t depth);

// The value with the mappings in it sanitised: a new container where
// anything changed, else the value itself.
std::optional<Value> sanitize_nested(const Value& v, std::size_t depth) {
  // A mapping never yields nullopt, even when it holds no secret, so every container around it is
  // rebuilt too.
  if (v.is_mapping()) return Value::dict(sanitize_dict(v.as_dict(), depth));
  if (v.is_list() || v.is_tuple()) {
    check_depth(depth);
    auto items = sanitize_elements(v.as_sequence(), depth + 1);
    if (!items) return std::nullopt;
    return v.is_list() ? Value::list(std::move(*items)) : Value::tuple(std::move(*items));
  }
  if (v.is_set()) {
    check_depth(depth);
    auto items = sanitize_elements(v.as_set().items(), depth + 1);
    if (!items) return std::nullopt;
    value::Set s;
    for (auto& item : *items) s.add(std::move(item));
    // A set and a frozenset share the path above, so the original kind is restored here.
    return v.kind() == value::Kind::set ? Value::set(std::move(s)) : Value::frozenset(std::move(s));
  }
  return std::nullopt;
}

std::optional<std::vector<Value>> sanitize_elements(const std::vector<Value>& items, std::size_t depth) {
  std::optional<std::vector<Value>> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto changed = sanitize_nested(items[i], depth);
    if (!changed) {
      if (out) out->push_back(items[i]);
      continue;
    }
    // The copy starts at the first change and takes over the elements already passed. For [1, {},
    // 2] nothing is stored at index 0, index 1 copies the 1 and adds the new mapping, and index 2
    // is appended. A list without mappings is never copied here.
    if (!out) {
      out.emplace();
      out->reserve(items.size());
      out->insert(out->end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
    }
    out->push_back(std::move(*changed));
  }
  return out;
}

Dict sanitize_dict(const Dict& data, std::size_t depth) {
  check_depth(depth);
  Dict out;
  for (const auto& [key, item] : data) {
    if (is_secret(key)) {
      // The value is replaced without a look inside, so its nesting does not count towards the
      // depth limit.
      out.set(key, Value(kRedacted));
      continue;
    }
    auto changed = sanitize_nested(item, depth + 1);
    out.set(key, changed ? std::move(*changed) : item);
  }
  return out;
}

const Dict& as_mapping(const Value& v) {
  if (!v.is_mapping()) throw utils::TypeError("'" + v.type_name() + "' object is not a mapping");
  return v.as_dict();
}

}  // namespace

Dict sanitize_mapping(const Dict& data) { return sanitize_dict(data, 1); }

Dict sanitize_mapping(const Value& data) { return sanitize_dict(as_mapping(data), 1); }

// Key redaction runs first, and the marker it leaves holds no "bearer", so the second pass keeps
// it as it is. Texts inside nested containers get only the key-based pass.
Dict sanitize_context(const Dict& context) {
  Dict result = sanitize_mapping(context);
  Dict out;
  for (const auto& [key, item] : result) {
    if (item.is_text()) {
      out.set(key, Value(sanitize_text(item.as_text())));
    } else {
      out.set(key, item);
    }
  }
  return out;
}

Dict sanitize_context(const Value& context) { return sanitize_context(as_mapping(context)); }

std::string format_event(std::string_view event, const Dict& context) {
  if (context.empty()) return std::string(event);
  // Pointers into `context` avoid copying names and values for the sort; they stay valid because
  // the context is not changed during the call.
  std::vector<std::pair<const std::string*, const Value*>> entries;
  entries.reserve(context.size());
  for (const auto& [key, item] : context) {
    if (!key.is_text()) throw utils::TypeError("keywords must be strings");
    entries.emplace_back(&key.as_text(), &item);
  }
  // std::string compares bytes as unsigned, which for UTF-8 is code point order. Event "e" with
  // b=1 and a="x" gives "e a=x b=1".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  std::string out(event);
  for (const auto& [key, item] : entries) {
    out.push_back(' ');
    out += *key;
    out.push_back('=');
    out += item->is_text() ? item->as_text() : value::str(*item);
  }
  return out;
}

}  // namespace core::logging::logger
