/*
 * Screens one namespace of a raw mapping and hands back the mapping without it. Input that is no
 * mapping, or lacks the key, leaves early. Otherwise each entry runs through a chain of checks
 * whose failures collect in one list, and the trimmed copy is built only once that list has stayed
 * empty.
 */
#include "vxl_shared/contracts/_response_metadata.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/pystr.hpp"
#include "core/utils/validation/errors.hpp"

namespace vxl_shared::contracts::_response_metadata {

namespace value = ::core::utils::value;
namespace v = ::core::utils::validation;

namespace {

// The text of a string or of a member of a string enumeration.
const std::string* text_of(const value::Value& x) {
  if (x.is_text()) return &x.as_text();
  if (x.is_enum()) {
    const auto base = x.as_enum().type->base();
    if (base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) {
      // The member's value is measured and checked, not its name.
      const value::Value& member = x.as_enum().value();
      if (member.is_text()) return &member.as_text();
    }
  }
  return nullptr;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): for C3 A9, C3 & C0 is C0 and
// counts, A9 & C0 is 80 and is skipped, giving 1.
std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

value::Value discard_inert_metadata(const value::Value& input, std::string_view namespace_,
                                    std::initializer_list<std::string_view> allowed_fields) {
  if (!input.is_mapping()) return input;
  const value::Value* metadata = input.as_dict().find(namespace_);
  if (!metadata) return input;

  std::vector<v::ErrorEntry> errors;
  const std::string ns(namespace_);
  if (!metadata->is_mapping()) {
    errors.push_back(v::make_entry("dict_type", {ns}, *metadata));
  } else {
    for (const auto& [key, text] : metadata->as_dict()) {
      // A key that is not text still needs a place in the error, so its string form is used; it
      // can never be allowed.
      const std::string where = key.is_text() ? key.as_text() : value::str(key);
      v::Loc loc{ns, where};
      const bool allowed =
          key.is_text() && std::find(allowed_fields.begin(), allowed_fields.end(), key.as_text()) != allowed_fields.end();
      if (!allowed) {
        errors.push_back(v::make_entry("extra_forbidden", std::move(loc), text));
        // Stops at the first failure, which keeps one entry per key; `loc` has been moved from and
        // must not be used again.
        continue;
      }
      const std::string* s = text_of(text);
      if (!s) {
        errors.push_back(v::make_entry("string_type", std::move(loc), text));
        continue;
      }
      const std::size_t length = code_points(*s);
      // The limit is inclusive: 256 code points pass, 257 fail.
      if (length > detail::MAX_TEXT_LENGTH) {
        errors.push_back(v::make_entry("string_too_long", std::move(loc), text,
                                       {{"max_length", value::Value(static_cast<std::int64_t>(detail::MAX_TEXT_LENGTH))},
                                        {"actual_length", value::Value(static_cast<std::int64_t>(length))}}));
        continue;
      }
      // Empty text fails here too, since stripping leaves it empty.
      if (::core::utils::pystr::strip(*s).empty())
        errors.push_back(v::make_entry("value_error", std::move(loc), text, {{"error", value::Value("must not be blank")}}));
    }
  }
  if (!errors.empty()) throw v::ValidationError::from_entries("ResponseMetadata", std::move(errors));

  value::Dict out;
  // Keys that are not text are kept, and the is_text test must precede as_text.
  for (const auto& [k, x] : input.as_dict())
    if (!(k.is_text() && k.as_text() == namespace_)) out.set(k, x);
  return value::Value::dict(std::move(out));
}

}  // namespace vxl_shared::contracts::_response_metadata
