#pragma once

// UTF-8 text in std::string. Paths that come from Windows may hold lone
// surrogates: those are kept as WTF-8 (the generalised UTF-8 form of a
// surrogate code point), so every UTF-16 text round-trips. Bytes that are not
// valid UTF-8 decode as U+DC80..U+DCFF, as Python's surrogateescape does.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::utils {

// Decodes the code point at byte offset `i` and advances `i` past it.
char32_t next_code_point(std::string_view text, std::size_t& i) noexcept;

// Appends the WTF-8 form of `cp` (surrogates included).
void append_code_point(std::string& out, char32_t cp);

std::u32string to_code_points(std::string_view text);
std::string from_code_points(std::u32string_view cps);

// The pieces between each `separator`, empty ones included, as Python's
// str.split(separator) gives them (views into `text`).
std::vector<std::string_view> split(std::string_view text, char separator);

// Length in code points (a lone surrogate counts as one).
std::size_t code_point_length(std::string_view text) noexcept;
// The first `n` code points.
std::string first_code_points(std::string_view text, std::size_t n);
// The last `n` code points.
std::string last_code_points(std::string_view text, std::size_t n);

// UTF-16 for the Win32 boundary; lone surrogates round-trip.
std::u16string to_utf16(std::string_view text);
std::string from_utf16(std::u16string_view text);

// True when the text is strict UTF-8 (no surrogates, no invalid bytes).
bool is_valid_utf8(std::string_view text) noexcept;
// Python's str.encode("utf-8") refusal, where `text` cannot be encoded:
// UnicodeEncodeError "'utf-8' codec can't encode character '\udc80' in
// position 3: surrogates not allowed" (positions in code points; a run of
// lone surrogates is reported as "characters in position 3-4"). Bytes that
// are not UTF-8 count as Python's surrogate escapes of those bytes.
void check_utf8_encodable(std::string_view text);

// Where strict UTF-8 first fails, as Rust's `Utf8Error` tells it: the
// length of the valid prefix, and the length of the bad sequence there (0
// when the text ends inside a sequence that could still be completed).
struct Utf8Fault {
  std::size_t valid_up_to = 0;
  std::size_t error_len = 0;
};
std::optional<Utf8Fault> first_utf8_fault(std::string_view text) noexcept;

bool starts_with(std::string_view text, std::string_view prefix) noexcept;
bool ends_with(std::string_view text, std::string_view suffix) noexcept;
// Replaces every occurrence of `from` (non-empty) by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace core::utils
