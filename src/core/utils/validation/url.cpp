#include "core/utils/validation/url.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/validation/schema.hpp"
#include "core/utils/validation/url_detail.hpp"

namespace core::utils::validation {

namespace value = ::core::utils::value;

using namespace url_detail;

namespace {

// ---------------------------------------------------------------------------
// Percent-encoding.
bool in_set(unsigned char c, Set s) {
  if (c < 0x20 || c > 0x7E) return true;
  if (s == Set::c0) return false;
  const bool fragment = c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (s == Set::fragment) return fragment;
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (s == Set::query) return query;
  if (s == Set::special_query) return query || c == '\'';
  const bool path = fragment || c == '#' || c == '?' || c == '{' || c == '}';
  if (s == Set::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '|';
}

}  // namespace

namespace url_detail {

void encode_into(std::string& out, std::string_view in, Set s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, s)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out += static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

}  // namespace url_detail

namespace {

bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// The code points that end a host or port: "/", "?", "#", and "\" in a
// special URL.
bool ends_authority(char c, bool special) { return c == '/' || c == '?' || c == '#' || (special && c == '\\'); }

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
  if (s == "..") return true;
  if (s.size() == 4 || s.size() == 6) {
    std::string l;
    for (char c : s) l += lower(c);
    return l == ".%2e" || l == "%2e." || l == "%2e%2e";
  }
  return false;
}

// "c:" or "c|".
bool drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
// A drive letter alone or before "/", "\", "?" or "#".
bool starts_with_drive_letter(std::string_view s) {
  return s.size() >= 2 && drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// The URL Standard's basic parser, without a base URL or a state override,
// over the input with leading and trailing C0 controls and spaces stripped
// and tabs and line breaks removed. Where AnyUrl's parser departs from the
// standard, it follows AnyUrl:
// - a port ends at "\" in every scheme, and a non-special path then starts;
// - ".." never removes a segment that starts with a drive letter ("c:",
//   "c|\x");
// - a "file:" path drops its leading empty segments ("file:////x" is
//   "file:///x"), and a drive letter after "file:///" is left as written
//   unless a ".." comes first;
// - a "file:" path whose first segment is "c:" and a removed tab or line
//   break splits that segment there ("file:c:<TAB>x" is "file:///c:/x").
// One departure from AnyUrl keeps every written text reading back to
// itself: a "file:" host before a path that starts with a drive letter is
// dropped, however the path came to start so.
class Parser {
 public:
  // `input` is cleaned, and `cut[i]` tells whether a tab or line break was
  // removed before its i-th byte.
  Parser(std::string input, std::vector<bool> cut) : in_(std::move(input)), cut_(std::move(cut)) {}

  void run();
  std::string serialise() const;
  std::size_t scheme_size() const { return scheme_.size(); }
  const std::string& host() const { return host_; }
  std::optional<std::uint16_t> port() const { return port_; }

 private:
  char at(std::size_t k) const { return k < in_.size() ? in_[k] : '\0'; }
  bool more() const { return p_ < in_.size(); }
  bool slash(char c) const { return c == '/' || (special_ && c == '\\'); }

  void read_scheme();
  void read_authority();
  void read_port();
  void read_file();
  void read_path(std::string segment);
  void push_segment(std::string_view segment, bool last);
  void append_segment(std::string_view encoded) {
    starts_.push_back(path_.size());
    path_ += '/';
    path_ += encoded;
  }
  void read_query_and_fragment();

  std::string in_;
  std::vector<bool> cut_;
  std::size_t p_ = 0;
  std::string scheme_, username_, password_, host_, path_, query_, fragment_;
  // The path is written as it is read; starts_ holds where each segment's
  // "/" stands in path_.
  std::vector<std::size_t> starts_;
  bool special_ = false, file_ = false, has_host_ = false, opaque_ = false, has_query_ = false,
       has_fragment_ = false, keep_drive_ = false;
  std::optional<std::uint16_t> port_;
};

void Parser::run() {
  read_scheme();
  if (file_) {
    read_file();
  } else if (special_) {
    while (more() && slash(at(p_))) ++p_;
    read_authority();
    read_path({});
  } else if (at(p_) == '/' && at(p_ + 1) == '/') {
    p_ += 2;
    read_authority();
    read_path({});
  } else if (at(p_) == '/') {
    read_path({});
  } else {
    opaque_ = true;
    std::size_t e = p_;
    while (e < in_.size() && in_[e] != '?' && in_[e] != '#') ++e;
    encode_into(path_, std::string_view(in_).substr(p_, e - p_), Set::c0);
    p_ = e;
  }
  read_query_and_fragment();
}

void Parser::read_scheme() {
  if (in_.empty() || !is_alpha(in_[0])) throw Failure{kRelative};
  std::size_t e = 0;
  while (e < in_.size() && (is_alpha(in_[e]) || is_digit(in_[e]) || in_[e] == '+' || in_[e] == '-' || in_[e] == '.'))
    ++e;
  if (at(e) != ':') throw Failure{kRelative};
  for (std::size_t i = 0; i < e; ++i) scheme_ += lower(in_[i]);
  p_ = e + 1;
  special_ = special_scheme(scheme_);
  file_ = scheme_ == "file";
}

// From after the slashes to the end of the host and port.
void Parser::read_authority() {
  has_host_ = true;
  std::size_t end = p_;
  while (end < in_.size() && !ends_authority(in_[end], special_)) ++end;
  const std::string_view auth = std::string_view(in_).substr(p_, end - p_);
  std::size_t host_start = 0;
  if (const std::size_t at_sign = auth.rfind('@'); at_sign != std::string_view::npos) {
    // Every "@" but the last belongs to the user information.
    const std::string_view info = auth.substr(0, at_sign);
    const std::size_t colon = info.find(':');
    encode_into(username_, info.substr(0, colon), Set::userinfo);
    if (colon != std::string_view::npos) encode_into(password_, info.substr(colon + 1), Set::userinfo);
    host_start = at_sign + 1;
    // No host after the "@": AnyUrl lets an empty user information pass
    // only as ":", or as nothing when the "@" ends the input.
    if (host_start == auth.size() && (!username_.empty() || !password_.empty() || special_ ||
                                      (info.empty() && end < in_.size())))
      throw Failure{kEmptyHost};
  }
  p_ += host_start;
  // The host runs to a colon outside brackets or to the end of the authority.
  bool in_brackets = false;
  std::size_t e = p_;
  for (; e < end; ++e) {
    const char c = in_[e];
    if (c == ':' && !in_brackets) break;
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
  }
  const std::string_view host_text = std::string_view(in_).substr(p_, e - p_);
  const bool colon = e < end;
  if (host_text.empty()) {
    if (special_ || colon || !username_.empty() || !password_.empty()) throw Failure{kEmptyHost};
  } else {
    host_ = parse_host(host_text, special_);
  }
  p_ = e;
  if (colon) {
    ++p_;
    read_port();
  } else {
    p_ = end;
  }
}

void Parser::read_port() {
  std::uint32_t n = 0;
  std::size_t digits = 0;
  while (more() && is_digit(at(p_))) {
    n = n * 10 + static_cast<std::uint32_t>(at(p_) - '0');
    if (n > 65535) throw Failure{kBadPort};
    ++digits;
    ++p_;
  }
  if (more() && !ends_authority(at(p_), true)) throw Failure{kBadPort};
  if (digits > 0 && default_port(scheme_) != static_cast<std::uint16_t>(n)) port_ = static_cast<std::uint16_t>(n);
}

void Parser::read_file() {
  has_host_ = true;
  if (!slash(at(p_))) return read_path({});
  ++p_;
  if (!slash(at(p_))) return read_path({});
  ++p_;
  std::size_t e = p_;
  while (e < in_.size() && !ends_authority(in_[e], true)) ++e;
  const std::string_view buffer = std::string_view(in_).substr(p_, e - p_);
  p_ = e;
  if (drive_letter(buffer)) return read_path(std::string(buffer));
  if (!buffer.empty()) {
    host_ = parse_host(buffer, true);
    if (host_ == "localhost") host_.clear();
  }
  keep_drive_ = host_.empty();
  read_path({});
}

// The path from p_, whose first segment starts with `segment` (a drive
// letter a "file:" host turned out to be).
void Parser::read_path(std::string segment) {
  if (segment.empty()) {
    if (more() && slash(at(p_)))
      ++p_;
    else if (!special_ && (!more() || at(p_) == '?' || at(p_) == '#'))
      return;  // no path at all
  }
  std::size_t start = p_;
  const bool split_drive = file_ && !keep_drive_ && segment.empty();
  for (;;) {
    const char c = at(p_);
    const bool end = !more() || c == '?' || c == '#';
    if (split_drive && starts_.empty() && p_ == start + 2 && !end && !slash(c) && cut_[p_] && is_alpha(in_[start]) &&
        in_[start + 1] == ':') {
      append_segment(std::string_view(in_).substr(start, 2));
      start = p_;
    }
    if (end || slash(c)) {
      segment.append(in_, start, p_ - start);
      push_segment(segment, end);
      segment.clear();
      if (end) break;
      start = ++p_;
    } else {
      ++p_;
    }
  }
  if (file_) {
    // Leading empty segments go: the first segment that is not empty.
    std::size_t first = 0;
    for (; first < starts_.size(); ++first) {
      const std::size_t at = starts_[first] + 1;
      if (at < path_.size() && path_[at] != '/') break;
    }
    path_.erase(0, first < starts_.size() ? starts_[first] : path_.size());
    // A host before a path that now starts with a drive letter would be
    // dropped when the text is read again: it is dropped now, so that the
    // text reads back to itself (AnyUrl writes "file://h//C:" as
    // "file://h/C:", which it reads as "file:///C:").
    if (!host_.empty() && (path_.size() == 3 || (path_.size() > 3 && path_[3] == '/')) &&
        drive_letter(std::string_view(path_).substr(1, 2))) {
      path_[2] = ':';
      host_.clear();
    }
  }
  // Pushed, not assigned: GCC 12 warns falsely (-Wrestrict) about assigning
  // "/" once this is inlined deep enough.
  if (special_ && path_.empty()) path_.push_back('/');
}

void Parser::push_segment(std::string_view segment, bool last) {
  if (double_dot(segment)) {
    if (starts_.empty()) {
      keep_drive_ = false;  // "file:///../c|" is "file:///c:"
    } else if (!starts_with_drive_letter(std::string_view(path_).substr(starts_.back() + 1))) {
      path_.resize(starts_.back());
      starts_.pop_back();
    }
    if (last) append_segment({});
  } else if (single_dot(segment)) {
    if (last) append_segment({});
  } else {
    const bool first = starts_.empty();
    append_segment({});
    encode_into(path_, segment, Set::path);
    if (file_ && first && !keep_drive_ && drive_letter(std::string_view(path_).substr(1))) {
      path_[2] = ':';
      host_.clear();
    }
  }
}

void Parser::read_query_and_fragment() {
  if (at(p_) == '?') {
    has_query_ = true;
    std::size_t e = p_ + 1;
    while (e < in_.size() && in_[e] != '#') ++e;
    encode_into(query_, std::string_view(in_).substr(p_ + 1, e - p_ - 1), special_ ? Set::special_query : Set::query);
    p_ = e;
  }
  if (at(p_) == '#') {
    has_fragment_ = true;
    encode_into(fragment_, std::string_view(in_).substr(p_ + 1), Set::fragment);
    p_ = in_.size();
  }
}

std::string Parser::serialise() const {
  std::string text = scheme_ + ':';
  if (has_host_) {
    text += "//";
    if (!username_.empty() || !password_.empty()) {
      text += username_;
      if (!password_.empty()) text += ':' + password_;
      text += '@';
    }
    text += host_;
    if (port_) text += ':' + std::to_string(*port_);
  } else if (!opaque_ && path_.size() >= 2 && path_[0] == '/' && path_[1] == '/') {
    text += "/.";
  }
  text += path_;
  if (has_query_) text += '?' + query_;
  if (has_fragment_) text += '#' + fragment_;
  return text;
}

// The parser of the input with leading and trailing C0 controls and spaces
// stripped, and tabs and line breaks anywhere removed.
Parser cleaned(std::string_view raw) {
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string input;
  std::vector<bool> cut;
  input.reserve(e - b);
  cut.reserve(e - b + 1);
  bool removed = false;
  for (char c : raw.substr(b, e - b)) {
    if (c == '\t' || c == '\n' || c == '\r') {
      removed = true;
      continue;
    }
    input += c;
    cut.push_back(removed);
    removed = false;
  }
  cut.push_back(removed);
  return Parser(std::move(input), std::move(cut));
}

}  // namespace

std::optional<Url> Url::parse(std::string_view input, std::string& error) {
  try {
    if (input.empty()) throw Failure{kEmptyInput};
    Parser parser = cleaned(input);
    parser.run();
    Url url;
    url.text_ = parser.serialise();
    url.scheme_end_ = parser.scheme_size();
    url.host_ = parser.host();
    url.port_ = parser.port();
    return url;
  } catch (const Failure& f) {
    error = std::string(f.text);
    return std::nullopt;
  }
}


namespace {
class UrlObject final : public value::Object {
 public:
  explicit UrlObject(Url url) : url_(std::move(url)) {}
  std::string type_name() const override { return "AnyUrl"; }
  std::string repr() const override { return "AnyUrl(" + value::repr(value::Value(url_.text())) + ")"; }
  std::string str() const override { return url_.text(); }
  bool equals(const value::Object& other) const override {
    const auto* o = dynamic_cast<const UrlObject*>(&other);
    return o && o->url_ == url_;
  }
  std::optional<std::size_t> hash() const override { return std::hash<std::string>{}(url_.text()); }
  const Url& url() const { return url_; }

 private:
  Url url_;
};
}  // namespace

value::Value url_value(const Url& url) { return value::Value(std::make_shared<const UrlObject>(url)); }

bool UrlSchema::validate(Run& run, const value::Value& in, Url& out) const {
  if (in.is_object()) {
    if (const auto* o = dynamic_cast<const UrlObject*>(&in.as_object())) {
      out = o->url();
      return true;
    }
  }
  if (!in.is_text()) {
    run.fail("url_type", in);
    return false;
  }
  std::string error;
  auto url = Url::parse(in.as_text(), error);
  if (!url) {
    run.fail("url_parsing", in, {{"error", value::Value(error)}});
    return false;
  }
  out = std::move(*url);
  return true;
}

value::Value UrlSchema::dump(const Url& v, const DumpContext& c) const {
  return c.json_mode ? value::Value(v.text()) : url_value(v);
}

bool UrlSchema::exact(const value::Value& in) const {
  return in.is_object() && dynamic_cast<const UrlObject*>(&in.as_object()) != nullptr;
}

}  // namespace core::utils::validation
