// The other scalars: bool, UUID, enumerations, literals and None.

#include "core/utils/validation/scalars.hpp"

#include "core/utils/text.hpp"
#include "core/utils/validation/scalars_detail.hpp"

namespace core::utils::validation {

using namespace detail;

namespace {

std::string enum_label(const value::EnumType& type) { return type.name(); }

}  // namespace

// Works in two passes: the first decodes the accepted shapes, and only if it fails does the second
// read the text again to find a reason. `error` is left untouched on success.
std::optional<value::Uuid> parse_uuid_text(std::string_view input, std::string& error) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string_view body;
  bool hyphenated = false;
  // The length picks the shape: 32 bare digits, 36 with hyphens, 38 in braces, 45 with the urn
  // prefix. Any other length leaves `body` empty, so `ok` starts out false and decoding is
  // skipped.
  if (input.size() == 32) {
    body = input;
  } else if (input.size() == 36) {
    body = input;
    hyphenated = true;
  } else if (input.size() == 38 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, 36);
    hyphenated = true;
  } else if (input.size() == 45 && input.substr(0, 9) == "urn:uuid:") {
    body = input.substr(9);
    hyphenated = true;
  }
  bool ok = !body.empty();
  value::Uuid u;
  if (ok) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < body.size() && ok; ++i) {
      // Hyphens belong at exactly these places (groups of 8-4-4-4-12). Of 36 characters 4 are
      // hyphens, so 32 digits remain, as in the bare form, and they fill the 16 bytes exactly.
      if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
        if (body[i] != '-') ok = false;
        continue;
      }
      const int h = hex(body[i]);
      if (h < 0) {
        ok = false;
        break;
      }
      // `n` counts digits without hyphens. An even digit sets the high half of its byte and the
      // next one fills in the low half: "a7" stores 0xa0, then 0xa7.
      if (n % 2 == 0)
        u.bytes[n / 2] = static_cast<std::uint8_t>(h << 4);
      else
        u.bytes[n / 2] = static_cast<std::uint8_t>(u.bytes[n / 2] | h);
      ++n;
    }
    if (ok) return u;
  }
  // The reason, as the uuid crate finds it.
  if (!is_valid_utf8(input)) {
    error = "non-UTF8 input";
    return std::nullopt;
  }
  std::string_view s = input;
  // The number of characters cut off the front. It is added to reported positions so that they
  // count from 1 in the whole input: a bad character right after "{" is at 0 in `s` and reported
  // at 2.
  std::size_t offset = 0;
  bool simple = true;
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}') {
    s = s.substr(1, s.size() - 2);
    offset = 1;
    simple = false;
  } else if (s.substr(0, 9) == "urn:uuid:") {
    s = s.substr(9);
    offset = 9;
    simple = false;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  // There is no increment here: next_code_point moves `i` past the character it reads. `at` keeps
  // the start, so that a character of several bytes is quoted whole in the message.
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(s, i);
    if (cp >= 0x80) {
      error = "invalid character: found `" + std::string(s.substr(at, i - at)) + "` at " + std::to_string(at + offset + 1);
      return std::nullopt;
    }
    if (cp == '-') {
      // Only four positions fit in `bounds`, but counting goes on, since the message below reports
      // the number of groups as hyphens plus one.
      if (hyphens < 4) bounds[hyphens] = at;
      ++hyphens;
    } else if (hex(static_cast<char>(cp)) < 0) {
      error = "invalid character: found `" + std::string(1, static_cast<char>(cp)) + "` at " + std::to_string(at + offset + 1);
      return std::nullopt;
    }
  }
  if (hyphens == 0 && simple) {
    error = "invalid length: expected length 32 for simple format, found " + std::to_string(input.size());
  } else if (hyphens != 4) {
    error = "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  } else {
    // Group i + 1 starts right after the hyphen that ends group i, so the hyphens must be at 8,
    // 13, 18 and 23. A first hyphen at 7 gives "expected 8, found 7". Groups are checked in order,
    // so the hyphen of group i never lies before that group's start and the subtraction cannot
    // wrap.
    static constexpr std::size_t kStarts[5] = {0, 9, 14, 19, 24};
    static constexpr int kExpected[5] = {8, 4, 4, 4, 12};
    for (int i = 0; i < 4; ++i) {
      if (bounds[i] != kStarts[i + 1] - 1) {
        error = "invalid group length in group " + std::to_string(i) + ": expected " + std::to_string(kExpected[i]) +
                ", found " + std::to_string(bounds[i] - kStarts[i]);
        return std::nullopt;
      }
    }
    error = "invalid group length in group 4: expected 12, found " + std::to_string(input.size() - kStarts[4]);
  }
  return std::nullopt;
}

std::string expected_repr(const value::Value& v) { return value::repr(v); }

// The separator is put before each value but the first, and the last one gets " or ". A single
// value therefore stands alone, and an enumeration without members gives an empty text.
std::string expected_values(const value::EnumType& type) {
  std::string out;
  const std::size_t n = type.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += i + 1 == n ? " or " : ", ";
    out += value::repr(type.member_value(i));
  }
  return out;
}

// Strict mode takes nothing but a bool, for JSON input too, unlike validate_uuid and
// validate_enum. `out` is written only on success.
bool validate_bool(Run& run, const Value& in, bool strict, bool& out) {
  if (in.is_bool()) {
    out = in.as_bool();
    return true;
  }
  if (strict) {
    run.fail("bool_type", in);
    return false;
  }
  if (in.is_int()) {
    // The big-integer test comes first, so as_int() is called only on values not held as big
    // integers. The error types differ by kind: the int 2 is a `bool_parsing` failure, the float
    // 2.0 a `bool_type` one.
    if (!in.is_big_int() && (in.as_int() == 0 || in.as_int() == 1)) {
      out = in.as_int() == 1;
      return true;
    }
    run.fail("bool_parsing", in);
    return false;
  }
  if (in.is_float()) {
    if (in.as_float() == 0.0 || in.as_float() == 1.0) {
      out = in.as_float() == 1.0;
      return true;
    }
    run.fail("bool_type", in);
    return false;
  }
  const std::string* text = text_of(in);
  if (!text && in.is_bytes()) text = &in.as_bytes();
  if (!text) {
    run.fail("bool_type", in);
    return false;
  }
  // The comma operator in these returns first stores the result in `out` and then returns true,
  // which means "valid", not the value read.
  for (std::string_view t : {"0", "off", "f", "false", "n", "no"})
    if (ieq(*text, t)) return out = false, true;
  for (std::string_view t : {"1", "on", "t", "true", "y", "yes"})
    if (ieq(*text, t)) return out = true, true;
  run.fail("bool_parsing", in);
  return false;
}

bool validate_uuid(Run& run, const Value& in, bool strict, value::Uuid& out) {
  if (in.kind() == value::Kind::uuid) {
    out = in.as_uuid();
    return true;
  }
  // JSON has no UUID type, so strict mode still lets JSON input go on to the text reading below;
  // elsewhere it demands a real UUID.
  if (strict && !run.json()) {
    run.fail("is_instance_of", in, {{"class", Value("UUID")}});
    return false;
  }
  std::string error;
  std::optional<value::Uuid> u;
  if (const std::string* text = text_of(in)) {
    u = parse_uuid_text(*text, error);
  } else if (in.is_bytes()) {
    // Sixteen bytes are taken as the raw UUID. No accepted text form has that length, so this
    // cannot be confused with UUID text held in bytes, which is parsed further down.
    if (in.as_bytes().size() == 16) {
      out = uuid::from_bytes(in.as_bytes());
      return true;
    }
    u = parse_uuid_text(in.as_bytes(), error);
  } else {
    run.fail("uuid_type", in);
    return false;
  }
  if (!u) {
    run.fail("uuid_parsing", in, {{"error", Value(error)}});
    return false;
  }
  out = *u;
  return true;
}

// Reports the member found as its position in `type`, not as a value. If several members match,
// the first one wins.
bool validate_enum(Run& run, const Value& in, const value::EnumType& type, bool strict, std::size_t& index) {
  // The enumeration is compared by address, so a member of another enumeration is not accepted
  // here even if its value is the same.
  if (in.is_enum() && in.as_enum().type == &type) {
    index = in.as_enum().index;
    return true;
  }
  if (strict && !run.json()) {
    run.fail("is_instance_of", in, {{"class", Value(enum_label(type))}});
    return false;
  }
  const std::string* text = in.is_text() ? &in.as_text() : nullptr;
  // Outside JSON, bytes are compared as text. Once `text` is set, only members with text values
  // are tried: the text "1" does not select a member whose value is the int 1.
  if (!text && in.is_bytes() && !run.json()) text = &in.as_bytes();
  if (text) {
    for (std::size_t i = 0; i < type.size(); ++i) {
      const Value& v = type.member_value(i);
      if (v.is_text() && v.as_text() == *text) {
        index = i;
        return true;
      }
    }
  } else if ((in.is_int() || in.is_float()) && !in.is_bool()) {
    // Bools were kept out by the condition above, so True does not select a member whose value is
    // 1.
    for (std::size_t i = 0; i < type.size(); ++i) {
      const Value& v = type.member_value(i);
      if (v.is_int() && v == in) {
        index = i;
        return true;
      }
    }
  }
  run.fail("enum", in, {{"expected", Value(expected_values(type))}});
  return false;
}

// The kind of `expected` decides the comparison. A kind without a branch here leaves `ok` false
// and ends in `literal_error`.
bool validate_literal(Run& run, const Value& in, const Value& expected) {
  bool ok = false;
  if (expected.is_enum()) {
    const auto& m = expected.as_enum();
    if (in.is_enum()) {
      // A member of another str-valued enumeration equal to the expected one (its text) matches too.
      ok = (in.as_enum().type == m.type && in.as_enum().index == m.index) || (m.value().is_text() && in == expected);
    } else if (in.is_text() && m.value().is_text()) {
      ok = in.as_text() == m.value().as_text();
    }
  } else if (expected.is_int()) {
    if (in.is_int()) {
      // An integer that does not fit 64 bits gets its own entry and returns at once, so that
      // `literal_error` is not recorded as well.
      if (in.is_big_int() && !in.as_big_int().fits_int64()) {
        run.fail("int_parsing_size", in);
        return false;
      }
      ok = in == expected;
    } else if (in.is_float()) {
      // A float input is compared as a double, so 1.0 is accepted for the literal 1.
      ok = in.as_float() == expected.as_big_int().to_double();
    }
  } else if (expected.is_text()) {
    ok = in.is_text() && in.as_text() == expected.as_text();
  } else if (expected.is_bool()) {
    ok = in.is_bool() && in.as_bool() == expected.as_bool();
  } else if (expected.is_none()) {
    ok = in.is_none();
  }
  if (!ok) run.fail("literal_error", in, {{"expected", Value(expected_repr(expected))}});
  return ok;
}

// A test without a run, so a mismatch leaves no entry. It is narrower than validate_literal for
// integers: the input itself must be an int, so the float 1.0 does not match the literal 1.
bool literal_matches(const Value& in, const Value& expected) {
  if (expected.is_enum()) {
    const auto& m = expected.as_enum();
    if (in.is_enum())
      return (in.as_enum().type == m.type && in.as_enum().index == m.index) || (m.value().is_text() && in == expected);
    return in.is_text() && m.value().is_text() && in.as_text() == m.value().as_text();
  }
  if (expected.is_int()) return in.is_int() && in == expected;
  if (expected.is_text()) return in.is_text() && in.as_text() == expected.as_text();
  if (expected.is_bool()) return in.is_bool() && in.as_bool() == expected.as_bool();
  // Reached for None and for kinds not handled above; the latter match nothing.
  return in.is_none() && expected.is_none();
}

bool validate_none(Run& run, const Value& in) {
  if (in.is_none()) return true;
  run.fail("none_required", in);
  return false;
}

}  // namespace core::utils::validation
