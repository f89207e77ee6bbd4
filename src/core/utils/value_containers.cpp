// Dicts and sets in insertion order, with the hash index that finds their keys.

#include "core/utils/value.hpp"

#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

namespace {

// --- hash index of dicts and sets --------------------------------------------

constexpr std::size_t kLinearItems = 8;  // up to this many, a scan of the hashes

// A key's slot follows from its hash under the process's key: some hashes
// are Python's and known to anyone (an int's is its value), and keys whose
// hashes differ only in high bits would otherwise share their slots.
std::size_t slot_hash(std::size_t h) { return static_cast<std::size_t>(keyed_hash::hash_word(h)); }

// Looks for the entry whose hash is h and which match accepts, and returns its position. An empty
// slot table means a plain scan in insertion order. Otherwise the search starts at the key's own
// slot and steps forward, wrapping at the end. Only a free slot or a hit ends that loop, so the
// table must have a free slot: index_push and index_rebuild keep it at most half full.
template <typename Match>
std::optional<std::size_t> index_find(const std::vector<std::size_t>& hashes, const std::vector<std::uint32_t>& slots,
                                      std::size_t h, Match&& match) {
  if (slots.empty()) {
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      if (hashes[i] == h && match(i)) return i;
    }
    return std::nullopt;
  }
  const std::size_t mask = slots.size() - 1;
  for (std::size_t s = slot_hash(h) & mask;; s = (s + 1) & mask) {
    const std::uint32_t e = slots[s];
    if (e == 0) return std::nullopt;
    // A slot holds position plus one, as 0 marks a free slot. The full hashes are compared first,
    // so match, which may walk nested values, is spared for entries that merely share a slot.
    if (hashes[e - 1] == h && match(e - 1)) return e - 1;
  }
}

// Enters position i without looking for an equal key: callers have searched already, and the table
// must have a free slot.
void index_place(const std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots, std::size_t i) {
  const std::size_t mask = slots.size() - 1;
  std::size_t s = slot_hash(hashes[i]) & mask;
  while (slots[s] != 0) s = (s + 1) & mask;
  slots[s] = static_cast<std::uint32_t>(i + 1);
}

void index_rebuild(const std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots) {
  slots.clear();
  // An empty table is what sends index_find to its scan, also after an erase brings nine entries
  // back to eight.
  if (hashes.size() <= kLinearItems) return;
  // The size is a power of two, so that size minus one works as a mask. Nine entries ask for 18
  // slots and get 32; the seventeenth needs 34 and moves the table to 64.
  slots.assign(std::bit_ceil(hashes.size() * 2), 0);
  for (std::size_t i = 0; i < hashes.size(); ++i) index_place(hashes, slots, i);
}

void index_push(std::vector<std::size_t>& hashes, std::vector<std::uint32_t>& slots, std::size_t h) {
  hashes.push_back(h);
  if (hashes.size() <= kLinearItems) return;
  // The ninth entry finds an empty table and lands here too, which enters the first eight along
  // with it.
  if (slots.size() < hashes.size() * 2) {
    index_rebuild(hashes, slots);
  } else {
    index_place(hashes, slots, hashes.size() - 1);
  }
}

}  // namespace

// --- Dict ------------------------------------------------------------------------

Dict::Dict() = default;

Dict::Dict(std::initializer_list<std::pair<Value, Value>> items) {
  // A repeated key keeps its first position and takes its last value.
  for (const auto& [key, value] : items) set(key, value);
}

Dict::~Dict() = default;
Dict::Dict(const Dict&) = default;
Dict::Dict(Dict&&) noexcept = default;
Dict& Dict::operator=(const Dict&) = default;
Dict& Dict::operator=(Dict&&) noexcept = default;

void Dict::reserve(std::size_t n) {
  items_.reserve(n);
  hashes_.reserve(n);
}

// The hash is taken before anything changes, so an unhashable key throws and leaves the dict as it
// was.
void Dict::set(Value key, Value value) {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  if (found) {
    // The stored key and its position stay; only the value is replaced.
    items_[*found].second = std::move(value);
    return;
  }
  items_.emplace_back(std::move(key), std::move(value));
  index_push(hashes_, slots_, h);
}

const Value* Dict::find(const Value& key) const {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  // The pointer leads into items_, so adding or erasing a key may invalidate it.
  return found ? &items_[*found].second : nullptr;
}

const Value* Dict::find(std::string_view key) const {
  // Spares building a Value for the lookup. It works because hash_impl hashes texts with the same
  // text_hash, and text-valued enum members by their value.
  const auto found = index_find(hashes_, slots_, text_hash(key), [&](std::size_t i) {
    const std::string* text = text_of(items_[i].first);
    // A bytes key with the same content has the same hash, but text_of gives null for it, so it
    // does not match.
    return text != nullptr && *text == key;
  });
  return found ? &items_[*found].second : nullptr;
}

bool Dict::erase(const Value& key) {
  const std::size_t h = hash(key);
  const auto found = index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i].first, key); });
  if (!found) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*found));
  hashes_.erase(hashes_.begin() + static_cast<std::ptrdiff_t>(*found));
  // Every entry behind the erased one has moved down by one, which makes its slot number stale.
  index_rebuild(hashes_, slots_);
  return true;
}

std::size_t Dict::size() const noexcept { return items_.size(); }

const std::vector<std::pair<Value, Value>>& Dict::items() const noexcept { return items_; }

// --- Set -------------------------------------------------------------------------

Set::Set() = default;

Set::Set(std::initializer_list<Value> items) {
  for (const Value& v : items) add(v);
}

Set::~Set() = default;
Set::Set(const Set&) = default;
Set::Set(Set&&) noexcept = default;
Set& Set::operator=(const Set&) = default;
Set& Set::operator=(Set&&) noexcept = default;

bool Set::add(Value v) {
  const std::size_t h = hash(v);
  // An equal element already present stays, and the new one is dropped.
  if (index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i], v); })) return false;
  items_.push_back(std::move(v));
  index_push(hashes_, slots_, h);
  return true;
}

bool Set::contains(const Value& v) const {
  const std::size_t h = hash(v);
  return index_find(hashes_, slots_, h, [&](std::size_t i) { return same_or_equal(items_[i], v); }).has_value();
}

std::size_t Set::size() const noexcept { return items_.size(); }

const std::vector<Value>& Set::items() const noexcept { return items_; }

}  // namespace core::utils::value
