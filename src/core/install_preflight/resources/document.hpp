#pragma once

// The JSON documents that the installer's migration resources read (the
// target manifest, the release history), as Python's json module reads
// them, in time linear in their size.
//
// One thread per document; a document never changes once read.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/errors.hpp"

namespace core::install_preflight::resources::document {

// Deeper nesting than any manifest has is no manifest.
inline constexpr std::size_t kMaxDepth = 512;
// Objects with more members than this find a name through an index.
inline constexpr std::size_t kIndexFrom = 16;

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
  explicit Document(std::string_view text);

  Ref root() const { return Ref(this, 0); }

 private:
  static std::uint32_t hash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }

  struct Reading;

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

}  // namespace core::install_preflight::resources::document
