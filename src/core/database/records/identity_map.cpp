// The session's identity map: one record per (base mapper, stored key), in a
// dense list of blocks, found through a paged table of 8-byte slots by open
// addressing with linear probing.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/database/records/session.hpp"

namespace core::database::records {

std::size_t Session::IdentityMap::hash(const Mapper* base, const detail::StoredKey& key) noexcept {
  return static_cast<std::size_t>(key.hash(base));
}

inline std::size_t Session::IdentityMap::locate(const Mapper* base, const detail::StoredKey& key, std::size_t h) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = slot_of(h, 0) & 0xffffffff00000000ULL;
  for (std::size_t i = home(h, mask);; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if ((slot & 0xffffffff00000000ULL) != tag) continue;
    const Record& held = *entries_[(slot & 0xffffffffULL) - 1];
    if (&held.mapper_->base() == base && held.identity_ == key) return i;
  }
}

std::size_t Session::IdentityMap::slot_holding(std::size_t position) const {
  const std::size_t mask = slots_.size() - 1;
  const Record& held = *entries_[position];
  const std::uint64_t wanted = slot_of(hash(&held.mapper_->base(), held.identity_), position);
  std::size_t i = home(wanted, mask);
  while (slots_[i] != wanted) i = (i + 1) & mask;
  return i;
}

const RecordPtr* Session::IdentityMap::find(const Mapper* base, const detail::StoredKey& key, std::size_t h) const {
  if (entries_.empty()) return nullptr;
  const std::uint64_t slot = slots_[locate(base, key, h)];
  return slot ? &entries_[(slot & 0xffffffffULL) - 1] : nullptr;
}

void Session::IdentityMap::Slots::assign(std::size_t count) {
  std::vector<std::unique_ptr<std::uint64_t[]>> pages(count > kPage ? count / kPage : 1);
  for (auto& page : pages) page = std::make_unique<std::uint64_t[]>(std::min(count, kPage));
  pages_ = std::move(pages);
  size_ = count;
}

void Session::IdentityMap::rebuild(std::size_t count) {
  // The slots move over in table order, each to a place near the one before.
  Slots fresh;
  fresh.assign(count);
  const std::size_t mask = count - 1;
  for (std::size_t j = 0; j < slots_.size(); ++j) {
    const std::uint64_t slot = slots_[j];
    if (slot == 0) continue;
    std::size_t i = home(slot, mask);
    while (fresh[i] != 0) i = (i + 1) & mask;
    fresh[i] = slot;
  }
  slots_ = std::move(fresh);
}

inline void Session::IdentityMap::Entries::push_back(const RecordPtr& record) {
  const std::size_t k = size_ / kBlock;
  if (k == blocks_.size()) {
    blocks_.reserve(k + 1);
    blocks_.push_back(static_cast<RecordPtr*>(::operator new(kBlock * sizeof(RecordPtr))));
  }
  // Made in place: a temporary moved in would be read back at once.
  ::new (static_cast<void*>(&blocks_[k][size_ % kBlock])) RecordPtr(record);
  ++size_;
}

void Session::IdentityMap::Entries::pop_back() noexcept {
  --size_;
  std::destroy_at(&(*this)[size_]);
}

void Session::IdentityMap::Entries::clear() noexcept {
  while (size_ > 0) pop_back();
  for (RecordPtr* block : blocks_) ::operator delete(static_cast<void*>(block));
  blocks_.clear();
}

RecordPtr* Session::IdentityMap::hold(const Mapper* base, const RecordPtr& record, std::size_t h) {
  // At most half full, so that probes stay short; a full table grows
  // fourfold, so that a large load rebuilds it fewer times.
  if (2 * (entries_.size() + 1) > slots_.size()) rebuild(slots_.empty() ? 64 : slots_.size() * 4);
  const std::size_t i = locate(base, record->identity_, h);
  if (slots_[i] != 0) return &entries_[(slots_[i] & 0xffffffffULL) - 1];
  entries_.push_back(record);
  slots_[i] = slot_of(h, entries_.size() - 1);
  return nullptr;
}

void Session::IdentityMap::assign(const RecordPtr& record) {
  const Mapper* base = &record->mapper_->base();
  if (RecordPtr* held = hold(base, record, hash(base, record->identity_))) *held = record;
}

void Session::IdentityMap::erase(const Mapper* base, const detail::StoredKey& key, const Record* only) {
  if (entries_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = locate(base, key, hash(base, key));
  if (slots_[i] == 0) return;
  const std::size_t position = (slots_[i] & 0xffffffffULL) - 1;
  if (only && entries_[position].get() != only) return;
  // The last entry takes the place of the erased one.
  const std::size_t last = entries_.size() - 1;
  if (position != last) {
    std::uint64_t& moved = slots_[slot_holding(last)];
    moved = (moved & 0xffffffff00000000ULL) | (position + 1);
    entries_[position] = std::move(entries_[last]);
  }
  entries_.pop_back();
  // Moves back every later slot of the run that the hole would cut off from
  // its home slot.
  slots_[i] = 0;
  for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const std::size_t start = home(slots_[j], mask);
    const bool stays = i <= j ? (i < start && start <= j) : (i < start || start <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    slots_[j] = 0;
    i = j;
  }
}

void Session::IdentityMap::clear() noexcept {
  slots_.clear();
  entries_.clear();
}

}  // namespace core::database::records
