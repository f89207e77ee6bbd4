// The parts of the file-system layer that are the same code on both
// platforms: the metadata predicates and the pure path texts, whose rules
// depend on the platform only through kWindowsRules.

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/fs.hpp"

namespace core::platform::fs {

namespace {

#ifdef _WIN32
constexpr bool kWindowsRules = true;
#else
constexpr bool kWindowsRules = false;
#endif

constexpr std::uint32_t kAttributeReparsePoint = 0x400;
constexpr std::uint32_t kNameSurrogateBit = 0x20000000;

// A backslash is an ordinary name character on POSIX, so "a\b" is one component there and two on
// Windows.
bool sep(char c) { return c == '/' || (kWindowsRules && c == '\\'); }

// The drive ("C:", "\\server\share", "\\?\C:", "\\?\UNC\server\share"), the
// root (one separator or nothing) and the rest of a path text.
struct Split {
  // The three views point into the caller's text, which must outlive them. Put end to end they
  // give that text back unchanged.
  std::string_view drive;
  std::string_view root;
  std::string_view rest;
};

// Folds only ASCII letters and treats both separators as equal, so "//?/unc/" also matches the
// long UNC prefix.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y) return false;
  }
  return true;
}

std::size_t find_sep(std::string_view p, std::size_t from) {
  for (std::size_t i = from; i < p.size(); ++i) {
    if (sep(p[i])) return i;
  }
  return std::string_view::npos;
}

Split split_root(std::string_view p) {
  Split s;
  std::size_t pos = 0;
  if (kWindowsRules) {
    if (p.size() >= 2 && sep(p[0]) && sep(p[1])) {
      // UNC and device drives: \\server\share, \\?\UNC\server\share, \\?\C:.
      const std::size_t start = (p.size() >= 8 && ascii_iequal(p.substr(0, 8), "\\\\?\\UNC\\")) ? 8 : 2;
      const std::size_t index = find_sep(p, start);
      // Without a separator after the server the whole text is the drive, and root and rest stay
      // empty.
      if (index == std::string_view::npos) {
        s.drive = p;
        return s;
      }
      const std::size_t index2 = find_sep(p, index + 1);
      if (index2 == std::string_view::npos) {
        s.drive = p;
        return s;
      }
      s.drive = p.substr(0, index2);
      pos = index2;
    } else if (p.size() >= 2 && p[1] == ':') {
      s.drive = p.substr(0, 2);
      pos = 2;
    }
  }
  // Only one separator becomes the root. Further ones stay in the rest, where components() drops
  // them as empty parts, so "//a" on POSIX normalizes to "/a".
  if (pos < p.size() && sep(p[pos])) {
    s.root = p.substr(pos, 1);
    ++pos;
  }
  s.rest = p.substr(pos);
  return s;
}

// Drops empty parts and "." but keeps "..", because removing it as text could name another place
// when the part before it is a link.
std::vector<std::string_view> components(std::string_view rest) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= rest.size()) {
    std::size_t j = find_sep(rest, i);
    if (j == std::string_view::npos) j = rest.size();
    const std::string_view part = rest.substr(i, j - i);
    if (!part.empty() && part != ".") out.push_back(part);
    i = j + 1;
  }
  return out;
}

std::string drive_text(std::string_view drive) {
  std::string out(drive);
  if (kWindowsRules) {
    for (auto& c : out) {
      if (c == '/') c = '\\';
    }
  }
  return out;
}

struct Parsed {
  std::string anchor;  // drive and root, separators folded
  // Views into the text given to parse(), which must live as long as this struct is used.
  std::vector<std::string_view> parts;
};

Parsed parse(std::string_view path) {
  const Split s = split_root(path);
  Parsed out;
  out.anchor = drive_text(s.drive);
  if (!s.root.empty()) out.anchor.push_back(preferred_separator());
  out.parts = components(s.rest);
  return out;
}

// Joins the first `count` parts, which must not exceed parts.size(). No separator goes before the
// first part, since a rooted anchor already ends with one and "C:" with "x" must stay the
// drive-relative "C:x".
std::string assemble(const std::string& anchor, const std::vector<std::string_view>& parts,
                     std::size_t count) {
  std::string out = anchor;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(preferred_separator());
    out.append(parts[i]);
  }
  if (out.empty()) out.assign(1, '.');
  return out;
}

}  // namespace

bool Metadata::is_link() const { return type == EntryType::symlink || type == EntryType::junction; }

bool Metadata::is_reparse_point() const {
  return (attributes & kAttributeReparsePoint) != 0 || type == EntryType::symlink;
}

// Links and junctions count by their type alone; another reparse point counts only when its tag
// carries the surrogate bit.
bool Metadata::is_name_surrogate() const {
  if (type == EntryType::symlink || type == EntryType::junction) return true;
  return (attributes & kAttributeReparsePoint) != 0 && (reparse_tag & kNameSurrogateBit) != 0;
}

char preferred_separator() { return kWindowsRules ? '\\' : '/'; }

bool is_separator(char c) { return sep(c); }

// Windows needs both drive and root: "\x" and "C:x" are still relative there.
bool is_absolute(std::string_view path) {
  const Split s = split_root(path);
  if (kWindowsRules) return !s.drive.empty() && !s.root.empty();
  return !s.root.empty();
}

// Nothing is normalized here: an empty side returns the other one as it stands, and ".." or
// doubled separators inside the texts survive.
std::string join(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (name.empty()) return std::string(base);
  const Split b = split_root(base);
  const Split n = split_root(name);
  if (!n.drive.empty()) {
    // Another drive, or the same drive: the name wins unless it is drive-relative
    // on the base's own drive ("C:x" joined to "C:\a" is "C:\a\x").
    if (!n.root.empty() || !ascii_iequal(n.drive, b.drive)) return std::string(name);
    std::string out(base);
    if (!sep(out.back()) && out.back() != ':') out.push_back(preferred_separator());
    out.append(n.rest);
    return out;
  }
  if (!n.root.empty()) {
    // Rooted without a drive: keeps the base's drive.
    std::string out(b.drive);
    out.append(name);
    return out;
  }
  std::string out(base);
  // A bare "C:" gets no separator, because "C:\x" would be absolute where "C:x" is relative to the
  // drive's current folder.
  if (!sep(out.back()) && !(kWindowsRules && out.size() == b.drive.size() && out.back() == ':')) {
    out.push_back(preferred_separator());
  }
  out.append(name);
  return out;
}

std::string normalize_text(std::string_view path) {
  const Parsed p = parse(path);
  return assemble(p.anchor, p.parts, p.parts.size());
}

// A path without parts is its own parent: "/" gives "/". A single relative name gives ".".
std::string parent_path(std::string_view path) {
  const Parsed p = parse(path);
  if (p.parts.empty()) return assemble(p.anchor, p.parts, 0);
  return assemble(p.anchor, p.parts, p.parts.size() - 1);
}

std::string file_name(std::string_view path) {
  const Parsed p = parse(path);
  if (p.parts.empty()) return {};
  return std::string(p.parts.back());
}

std::string suffix(std::string_view path) {
  const std::string name = file_name(path);
  const std::size_t dot = name.rfind('.');
  // A leading or final dot starts no suffix: ".profile" and "a." have none, while "a.tar.gz" has
  // ".gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

std::string stem(std::string_view path) {
  const std::string name = file_name(path);
  const std::string ext = suffix(name);
  return name.substr(0, name.size() - ext.size());
}

}  // namespace core::platform::fs
