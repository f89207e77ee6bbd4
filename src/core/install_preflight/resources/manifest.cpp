#include "core/install_preflight/resources/manifest.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/json_reader.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;
namespace json_reader = core::utils::json_reader;

namespace {

// Far above any real manifest (one of 200,000 payload files is about 25 MiB).
constexpr std::uint64_t kMaxManifestBytes = 64ull * 1024 * 1024;
// Deeper nesting than any manifest has is no manifest.
constexpr std::size_t kMaxDepth = 512;
// Objects with more members than this find a name through an index.
constexpr std::size_t kIndexFrom = 16;

[[noreturn]] void refuse(std::string message) { throw ResourceManifestError(std::move(message)); }

// A JSON document as Python's reader makes it: an object keeps its members in
// document order, and a name that occurs again keeps its first place and
// takes the last value. Every value is one node of one array and every text a
// piece of one buffer, so reading costs a few allocations in all and time
// linear in the size of the text; large objects find a name through an
// open-addressing index.
class Document {
 public:
  enum class Kind : std::uint8_t { null, boolean, integer, big_integer, floating, string, array, object };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    Kind kind = Kind::null;
    bool boolean = false;
    std::uint32_t name_at = 0, name_size = 0, name_hash = 0;  // the member name, in an object
    std::uint32_t text_at = 0, text_size = 0;                 // a string's text
    std::uint32_t first = kNone, last = kNone, next = kNone;
    std::uint32_t count = 0;      // members or items
    std::uint32_t index = kNone;  // an object's index, when it has one
    std::int64_t integer = 0;
    double floating = 0;
  };

  // A view of one node.
  class Ref {
   public:
    Ref(const Document* d, std::uint32_t at) : d_(d), at_(at) {}
    const Node& node() const { return d_->nodes_[at_]; }
    Kind kind() const { return node().kind; }
    bool is_object() const { return kind() == Kind::object; }
    bool is_array() const { return kind() == Kind::array; }
    bool is_string() const { return kind() == Kind::string; }
    std::string_view text() const { return d_->piece(node().text_at, node().text_size); }
    std::string_view name() const { return d_->piece(node().name_at, node().name_size); }
    std::size_t size() const { return node().count; }
    // The member of that name, or none.
    std::optional<Ref> find(std::string_view name) const {
      const std::uint32_t at = d_->find(at_, name, hash(name));
      if (at == kNone) return std::nullopt;
      return Ref(d_, at);
    }
    // Members or items in document order.
    template <typename F>
    void each(F&& f) const {
      for (std::uint32_t c = node().first; c != kNone; c = d_->nodes_[c].next) f(Ref(d_, c));
    }

   private:
    const Document* d_;
    std::uint32_t at_;
  };

  // Reads `text` (valid UTF-8); ValueError with the reader's message for
  // anything Python's json module refuses, and also for NaN, Infinity and
  // lone surrogate escapes.
  explicit Document(std::string_view text) {
    if (text.size() >= kNone) throw core::utils::ValueError("document too large");
    // Decoded texts are never longer than the JSON text.
    buffer_.reserve(text.size());
    nodes_.reserve(text.size() / 48 + 16);
    nodes_.emplace_back();
    Reading reading{*this};
    json_reader::read(text, reading);
  }

  Ref root() const { return Ref(this, 0); }

 private:
  static std::uint32_t hash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }

  // The reader's policy: Python's numbers, lone surrogates refused, at most
  // 512 open containers; ValueError "<what> at byte <n>", n the offending
  // byte (a number's first one). Every value fills the node its event names.
  struct Reading {
    static constexpr json_reader::Numbers numbers = json_reader::Numbers::any;
    static constexpr json_reader::Surrogates surrogates = json_reader::Surrogates::refuse;
    static constexpr json_reader::Depth depth = json_reader::Depth::containers;
    static constexpr std::size_t max_depth = kMaxDepth;

    Document& d;
    std::vector<std::uint32_t> open{};  // the open containers' nodes
    std::uint32_t member = 0;            // the node of the member just named

    [[noreturn]] void fail(json_reader::Fault fault, json_reader::Where where) const {
      using F = json_reader::Fault;
      if (fault == F::too_deep) {
        throw core::utils::ValueError("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
      }
      const std::size_t at = fault == F::expecting_value ? where.token : where.at;
      throw core::utils::ValueError(std::string(message(fault)) + " at byte " + std::to_string(at));
    }
    static const char* message(json_reader::Fault fault) {
      using F = json_reader::Fault;
      switch (fault) {
        case F::extra_data: return "Extra data";
        case F::expecting_value: return "Expecting value";
        case F::expecting_comma: return "Expecting ',' delimiter";
        case F::expecting_name: return "Expecting property name enclosed in double quotes";
        case F::expecting_colon: return "Expecting ':' delimiter";
        case F::unterminated_string: return "Unterminated string";
        case F::control_character: return "Invalid control character";
        case F::invalid_escape: return "Invalid \\escape";
        case F::invalid_unicode_escape: return "Invalid \\uXXXX escape";
        case F::lone_surrogate: return "Lone surrogate escape";
        case F::fraction_digits: return "Expecting digits after the decimal point";
        case F::exponent_digits: return "Expecting exponent digits";
        default: return "Invalid JSON";  // faults these rules never raise
      }
    }

    std::string& text() { return d.buffer_; }
    Node& slot() {
      std::uint32_t at = 0;
      if (!open.empty()) at = d.nodes_[open.back()].kind == Kind::array ? d.append_child(open.back()) : member;
      last = at;
      return d.nodes_[at];
    }
    void null_value() { slot().kind = Kind::null; }
    void boolean(bool b) {
      Node& n = slot();
      n.kind = Kind::boolean;
      n.boolean = b;
    }
    void number(std::string_view token, json_reader::Where) { d.number(slot(), token); }
    void string_value(std::size_t from) {
      Node& n = slot();
      n.kind = Kind::string;
      n.text_at = static_cast<std::uint32_t>(from);
      n.text_size = static_cast<std::uint32_t>(d.buffer_.size() - from);
    }
    void begin_array() { begin(Kind::array); }
    void begin_object() { begin(Kind::object); }
    void begin(Kind kind) {
      slot().kind = kind;
      open.push_back(last);
    }
    void end_array() { open.pop_back(); }
    void end_object() { open.pop_back(); }
    void name(std::size_t from) {
      member = d.member(open.back(), static_cast<std::uint32_t>(from),
                        static_cast<std::uint32_t>(d.buffer_.size() - from));
    }
    std::uint32_t last = 0;  // the node the last slot() named
  };

  void number(Node& n, std::string_view text) {
    const std::string token(text);
    const bool integral = token.find_first_of(".eE") == std::string::npos;
    if (integral) {
      errno = 0;
      char* end = nullptr;
      const long long v = std::strtoll(token.c_str(), &end, 10);
      if (errno == ERANGE) {
        n.kind = Kind::big_integer;  // exact in Python; equal to no small number
        return;
      }
      n.kind = Kind::integer;
      n.integer = v;
      return;
    }
    n.kind = Kind::floating;
    n.floating = std::strtod(token.c_str(), nullptr);  // the C locale: '.' is the point
  }

  std::uint32_t append_child(std::uint32_t parent) {
    const auto child = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Node& p = nodes_[parent];
    if (p.last == kNone) {
      p.first = child;
    } else {
      nodes_[p.last].next = child;
    }
    p.last = child;
    ++p.count;
    return child;
  }

  // The node of the member whose name was just decoded: a new one at the end,
  // or the earlier member of that name, emptied (its name leaves the buffer).
  std::uint32_t member(std::uint32_t object, std::uint32_t name_at, std::uint32_t name_size) {
    const std::string_view name = piece(name_at, name_size);
    const std::uint32_t h = hash(name);
    const std::uint32_t existing = find(object, name, h);
    if (existing != kNone) {
      buffer_.resize(name_at);
      Node& n = nodes_[existing];
      Node emptied;
      emptied.next = n.next;
      emptied.name_at = n.name_at;
      emptied.name_size = n.name_size;
      emptied.name_hash = n.name_hash;
      n = emptied;
      return existing;
    }
    const std::uint32_t child = append_child(object);
    Node& c = nodes_[child];
    c.name_at = name_at;
    c.name_size = name_size;
    c.name_hash = h;
    Node& o = nodes_[object];
    if (o.index == kNone && o.count > kIndexFrom) {
      o.index = static_cast<std::uint32_t>(indexes_.size());
      indexes_.emplace_back(static_cast<std::size_t>(4 * kIndexFrom), kNone);
      for (std::uint32_t m = o.first; m != child; m = nodes_[m].next) put(indexes_[o.index], m);
    }
    if (o.index != kNone) {
      std::vector<std::uint32_t>& slots = indexes_[o.index];
      // At most half full; members are never removed, so the count is the fill.
      if (2 * static_cast<std::size_t>(o.count) > slots.size()) {
        std::vector<std::uint32_t> larger(slots.size() * 2, kNone);
        for (const std::uint32_t m : slots) {
          if (m != kNone) put(larger, m);
        }
        slots.swap(larger);
      }
      put(slots, child);
    }
    return child;
  }

  // Open addressing; the slot count is a power of two.
  void put(std::vector<std::uint32_t>& slots, std::uint32_t member) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = nodes_[member].name_hash & mask;
    while (slots[i] != kNone) i = (i + 1) & mask;
    slots[i] = member;
  }

  std::uint32_t find(std::uint32_t object, std::string_view name, std::uint32_t h) const {
    const Node& o = nodes_[object];
    const auto same = [&](std::uint32_t m) {
      const Node& n = nodes_[m];
      return n.name_hash == h && piece(n.name_at, n.name_size) == name;
    };
    if (o.index != kNone) {
      const std::vector<std::uint32_t>& slots = indexes_[o.index];
      const std::size_t mask = slots.size() - 1;
      for (std::size_t i = h & mask; slots[i] != kNone; i = (i + 1) & mask) {
        if (same(slots[i])) return slots[i];
      }
      return kNone;
    }
    for (std::uint32_t c = o.first; c != kNone; c = nodes_[c].next) {
      if (same(c)) return c;
    }
    return kNone;
  }

  std::string_view piece(std::uint32_t at, std::uint32_t size) const {
    return std::string_view(buffer_).substr(at, size);
  }

  std::vector<Node> nodes_;
  std::string buffer_;
  std::vector<std::vector<std::uint32_t>> indexes_;
};

using Node = Document::Ref;

bool is_digest(const Node& value) { return value.is_string() && is_sha256_text(value.text()); }

// Python's == 2: an integer 2 or a float 2.0, never a truth value or a text.
bool equals_format_version(const Node& value) {
  switch (value.kind()) {
    case Document::Kind::integer: return value.node().integer == MANIFEST_FORMAT_VERSION;
    case Document::Kind::floating: return value.node().floating == MANIFEST_FORMAT_VERSION;
    default: return false;
  }
}

bool has_exactly_tree_names(const Node& trees) {
  if (trees.size() != RESOURCE_TREES.size()) return false;
  return std::all_of(RESOURCE_TREES.begin(), RESOURCE_TREES.end(),
                     [&](std::string_view name) { return trees.find(name).has_value(); });
}

struct ParsedTree {
  TreeManifest manifest;
  std::vector<std::pair<std::string, std::string>> files_in_order;
};

ParsedTree parse_tree(std::string_view name_view, const Node& raw) {
  const std::string name(name_view);
  const bool shaped = raw.is_object() && raw.size() == 3 && raw.find("head") && raw.find("files") &&
                      raw.find("known");
  if (!shaped) refuse("Malformed manifest entry for " + name);
  const Node head = *raw.find("head");
  if (!head.is_string() || head.text().empty()) refuse("Malformed head for " + name);
  const Node files = *raw.find("files");
  if (!files.is_object() || !files.find("env.py")) refuse("Target files for " + name + " lack env.py");
  const Node known = *raw.find("known");
  if (!known.is_object()) refuse("Malformed ownership list for " + name);

  ParsedTree tree;
  tree.manifest.head = std::string(head.text());
  files.each([&](const Node& digest) {
    const std::string path(digest.name());
    if (!is_digest(digest)) refuse("Malformed digest for " + name + "/" + path);
    safe_relative(path);
    tree.manifest.files.emplace(path, digest.text());
    tree.files_in_order.emplace_back(path, digest.text());
  });
  known.each([&](const Node& digests) {
    const std::string path(digests.name());
    bool valid = digests.is_array() && digests.size() > 0;
    if (valid) digests.each([&](const Node& digest) { valid = valid && is_digest(digest); });
    if (!valid) refuse("Malformed ownership for " + name + "/" + path);
    safe_relative(path);
    auto& owned = tree.manifest.known[path];
    digests.each([&](const Node& digest) { owned.emplace(digest.text()); });
  });
  for (const auto& [path, digest] : tree.manifest.files) {
    if (!tree.manifest.known.contains(path)) refuse("Target files of " + name + " are not owned");
  }
  return tree;
}

[[noreturn]] void refuse_as_not_json(std::exception_ptr cause) {
  ResourceManifestError error("Manifest is not valid JSON");
  error.set_cause(std::move(cause));
  throw error;
}

}  // namespace

ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256) {
  // Strict UTF-8 without a byte-order mark (the JSON reader would skip one).
  const bool bom = core::utils::starts_with(bytes, "\xEF\xBB\xBF");
  if (bom || !core::utils::is_valid_utf8(bytes)) {
    refuse_as_not_json(std::make_exception_ptr(
        core::utils::ValueError(bom ? "Unexpected UTF-8 BOM" : "invalid UTF-8 byte sequence")));
  }
  std::optional<Document> parsed;
  try {
    parsed.emplace(bytes);
  } catch (const core::utils::ValueError&) {
    refuse_as_not_json(std::current_exception());
  }
  const Node document = parsed->root();

  const auto scope_ok = [&] {
    if (!document.is_object()) return false;
    const auto format = document.find("format");
    if (!format || !format->is_string() || format->text() != MANIFEST_FORMAT) return false;
    const auto version = document.find("format_version");
    if (!version || !equals_format_version(*version)) return false;
    const auto target = document.find("target_version");
    if (!target || !target->is_string()) return false;
    const auto trees = document.find("trees");
    if (!trees || !trees->is_object() || !has_exactly_tree_names(*trees)) return false;
    const auto payload = document.find("payload");
    return payload && payload->is_object() && payload->size() > 0;
  };
  if (!scope_ok()) refuse("Unexpected manifest format or scope");

  ResourceManifest manifest;
  manifest.target_version = std::string(document.find("target_version")->text());
  manifest.sha256 = sha256;
  const Node trees_node = *document.find("trees");
  std::vector<std::pair<std::string, ParsedTree>> trees;
  for (const std::string_view name : RESOURCE_TREES) {
    trees.emplace_back(std::string(name), parse_tree(name, *trees_node.find(name)));
  }
  document.find("payload")->each([&](const Node& digest) {
    const std::string_view path = digest.name();
    if (!is_digest(digest)) refuse("Malformed payload digest for " + std::string(path));
    safe_relative(path);
    manifest.payload.emplace_hint(manifest.payload.end(), path, digest.text());
  });
  for (const auto& [name, tree] : trees) {
    for (const auto& [path, digest] : tree.files_in_order) {
      const auto it = manifest.payload.find(name + "/" + path);
      if (it == manifest.payload.end() || it->second != digest) {
        refuse("Payload and tree differ for " + name + "/" + path);
      }
    }
    manifest.trees.emplace(name, tree.manifest);
  }
  return manifest;
}

ResourceManifest load_manifest(const std::string& path_text, const std::string& expected_sha256) {
  if (!is_sha256_text(expected_sha256)) refuse("Expected manifest digest is malformed");
  const std::string path = fs::normalize_text(path_text);
  if (is_link(path)) refuse("Linked manifest");
  std::string bytes;
  try {
    bytes = fs::read_regular_file(path, kMaxManifestBytes);
  } catch (const core::utils::OSError& e) {
    ResourceManifestError error("Manifest unreadable: " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  const std::string digest = sha256_bytes(bytes);
  if (digest != expected_sha256) refuse("Manifest is not bound to this installer");
  return parse_manifest(bytes, digest);
}

}  // namespace core::install_preflight::resources
