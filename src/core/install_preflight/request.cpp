/*
 * Checks an installer request, gives its destination one textual form, writes clock times as text
 * and cleans the locations and details that are reported. Path tests work on decoded code points,
 * so a drive counts as one character however many bytes it takes. Checking and normalising are
 * separate steps: validate rewrites nothing, and normal_destination does not test that its input
 * is absolute. Both cleaners replace control characters first, then the profile folder, and
 * shorten last. No function here keeps state between calls.
 */
#include "core/install_preflight/request.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/platform/case_fold.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight {

namespace {

using core::utils::code_point_length;

bool is_session_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool is_sep(char32_t c) { return c == U'\\' || c == U'/'; }

// Every code point U+0000..U+001F and U+007F replaced by `with`. In UTF-8
// (and WTF-8) those bytes never occur inside a longer sequence.
std::string replace_control(std::string_view text, char with) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = with;
  }
  return out;
}

}  // namespace

void PreflightRequest::validate() const {
  // The size is in bytes, which equals characters here because is_session_char admits ASCII only.
  const bool session_ok = session_id.size() >= 8 && session_id.size() <= 128 &&
                          std::all_of(session_id.begin(), session_id.end(), is_session_char);
  if (!session_ok) {
    throw PreflightRequestError("session_id must be 8-128 characters of [A-Za-z0-9._-].");
  }
  if (destination.empty() || !is_absolute_destination(destination)) {
    throw PreflightRequestError("destination must be an absolute path.");
  }
}

bool is_absolute_destination(std::string_view destination) {
  const std::u32string cps = core::utils::to_code_points(destination);
  // Two leading separators are enough by themselves. Otherwise "C:\" is the shortest accepted
  // text; "C:" is too short and "C:temp" has no separator at index 2.
  if (cps.size() >= 2 && is_sep(cps[0]) && is_sep(cps[1])) return true;
  return cps.size() >= 3 && cps[1] == U':' && is_sep(cps[2]);
}

// Splits off a prefix that is never folded, then rebuilds the rest from a stack of components. For
// "C:/a/./b/../c/" the prefix is "C:", the stack ends as a, c, and the result is "C:\a\c".
std::string normal_destination(std::string_view destination) {
  std::string text = core::utils::replace_all(destination, "/", "\\");
  std::string prefix;
  std::size_t pos = 0;
  const std::u32string cps = core::utils::to_code_points(text);
  if (cps.size() >= 2 && cps[0] == U'\\' && cps[1] == U'\\') {
    // The two separators and the next two components with the separators
    // after them.
    pos = 2;
    // For "\\srv\share\x" pos moves from 2 to 6 to 12, so the prefix is "\\srv\share\" and no ".."
    // can climb above the share. With a separator missing, the whole text becomes the prefix.
    for (int component = 0; component < 2 && pos < text.size(); ++component) {
      const std::size_t sep = text.find('\\', pos);
      if (sep == std::string::npos) {
        pos = text.size();
      } else {
        pos = sep + 1;
      }
    }
    prefix = text.substr(0, pos);
  } else if (cps.size() >= 2 && cps[1] == U':') {
    // The drive may take several bytes, so its end is found by decoding; i is then the byte offset
    // of the colon.
    std::size_t i = 0;
    core::utils::next_code_point(text, i);
    pos = i + 1;
    prefix = text.substr(0, pos);
  }
  std::string rest = text.substr(pos);
  // A UNC prefix usually ends in its own separator; adding another would double it. After "C:" the
  // separator must be put back, because the split drops it.
  const bool rooted =
      !rest.empty() && rest.front() == '\\' && (prefix.empty() || prefix.back() != '\\');
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound includes rest.size(), so an empty rest gives one empty part, which is dropped; start
  // then passes the end and the loop stops.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string out = prefix;
  if (rooted) out += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string isoformat(const DateTime& v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day,
                v.hour, v.minute, v.second);
  std::string out = buffer;
  if (v.microsecond != 0) {
    std::snprintf(buffer, sizeof buffer, ".%06d", v.microsecond);
    out += buffer;
  }
  // Tests presence, not value: an offset of 0 still prints "+00:00".
  if (v.utc_offset_seconds) {
    int offset = *v.utc_offset_seconds;
    const char sign = offset < 0 ? '-' : '+';
    // The sign is taken off first so that quotients and remainders stay non-negative: -19800 gives
    // 5 and 30, printed as "-05:30".
    if (offset < 0) offset = -offset;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, offset / 3600, (offset / 60) % 60);
    out += buffer;
    if (offset % 60 != 0) {
      std::snprintf(buffer, sizeof buffer, ":%02d", offset % 60);
      out += buffer;
    }
  }
  return out;
}

DateTime utc_now() {
  using namespace std::chrono;
  const auto now = time_point_cast<microseconds>(system_clock::now());
  // Rounding down, not toward zero, keeps the time of day non-negative even for a clock set before
  // 1970.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<microseconds> time{now - day};
  DateTime out;
  out.year = static_cast<int>(date.year());
  out.month = static_cast<int>(static_cast<unsigned>(date.month()));
  out.day = static_cast<int>(static_cast<unsigned>(date.day()));
  out.hour = static_cast<int>(time.hours().count());
  out.minute = static_cast<int>(time.minutes().count());
  out.second = static_cast<int>(time.seconds().count());
  out.microsecond = static_cast<int>(time.subseconds().count());
  out.utc_offset_seconds = 0;
  return out;
}

std::optional<std::string> sanitize_location(const std::optional<std::string>& path,
                                             const std::optional<std::string>& profile) {
  if (!path) return std::nullopt;
  std::string text = replace_control(*path, '?');
  if (profile && !profile->empty()) {
    std::string prefix = *profile;
    while (!prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/')) prefix.pop_back();
    if (!prefix.empty()) {
      // Lengths are compared in code points because folding case can change the number of bytes.
      // The cut below uses head.size(), the bytes of the text's own spelling, not those of the
      // profile.
      const std::size_t n = code_point_length(prefix);
      if (code_point_length(text) >= n) {
        const std::string head = core::utils::first_code_points(text, n);
        if (core::platform::fold_path_case(head) == core::platform::fold_path_case(prefix)) {
          text = "%USERPROFILE%" + text.substr(head.size());
        }
      }
    }
  }
  // Measured after the substitution, since "%USERPROFILE%" can be longer than the folder it
  // replaces. The end is kept because it names the file.
  if (code_point_length(text) > MAX_LOCATION) {
    text = "..." + core::utils::last_code_points(text, MAX_LOCATION - 3);
  }
  return text;
}

std::optional<std::string> sanitize_location_of_path(const std::optional<std::string>& path,
                                                     const std::optional<std::string>& profile) {
  if (!path) return std::nullopt;
  return sanitize_location(core::platform::fs::normalize_text(*path), profile);
}

std::optional<std::string> _sanitize_detail(const std::optional<std::string>& detail,
                                            const std::optional<std::string>& profile) {
  if (!detail) return std::nullopt;
  std::string text = replace_control(*detail, ' ');
  // Must come before the cut: a profile folder that straddles code point 300 would otherwise be
  // left as an unrecognised fragment.
  if (profile && !profile->empty()) text = core::utils::replace_all(text, *profile, "%USERPROFILE%");
  return core::utils::first_code_points(text, MAX_DETAIL);
}

}  // namespace core::install_preflight
