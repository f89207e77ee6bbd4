#pragma once

// `SPEC_NATURAL_IDENTITY_FIELDS`: for each component kind, the names of the
// spec fields which, with the spec's model, identify a spec of that kind in
// the catalog (version 2 of the natural identity). It describes the
// uniqueness the spec tables enforce: each kind's table is unique over
// `mdl_uid` followed by exactly these fields, and where they include
// `fit_size` also over `mdl_uid` and the other fields among rows whose
// `fit_size` is null. A nock spec is unique by its model alone. It is no
// wire format and does not replace the records' `uid`.
//
// The table is a constant view over constant storage, complete at compile
// time: ten entries, one per kind, iterated in this order (not the order of
// `ComponentType`): SHAFT, FLETCHING, WEIGHT, POINT, NOCK, WRAP,
// POINT_ADAPTER, NOCK_BUSHING, FRONT_COLLAR, NOCK_COLLAR. It offers no
// operation that adds, replaces or removes an entry, and a field sequence
// cannot be assigned, so a change does not compile. Any number of threads
// may read it; nothing here throws.

#include <array>
#include <cstddef>
#include <string_view>

#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::natural_identity {

using ::vxl_shared::core::enums::ComponentType;

// An ordered, immutable sequence of field names.
class FieldNames {
 public:
  using value_type = std::string_view;
  using const_iterator = const std::string_view*;

  constexpr FieldNames(const std::string_view* first, std::size_t count) noexcept : first_(first), count_(count) {}
  FieldNames(const FieldNames&) = default;
  FieldNames& operator=(const FieldNames&) = delete;

  constexpr const_iterator begin() const noexcept { return first_; }
  constexpr const_iterator end() const noexcept { return first_ + count_; }
  constexpr std::size_t size() const noexcept { return count_; }
  constexpr bool empty() const noexcept { return count_ == 0; }
  // Unchecked, as for an array.
  constexpr const std::string_view& operator[](std::size_t i) const noexcept { return first_[i]; }

  friend constexpr bool operator==(const FieldNames& a, const FieldNames& b) noexcept {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i)
      if (a.first_[i] != b.first_[i]) return false;
    return true;
  }

 private:
  const std::string_view* first_;
  std::size_t count_;
};

struct NaturalIdentityEntry {
  const ComponentType kind;
  const FieldNames fields;
};

// The read-only mapping from kind to field names.
class NaturalIdentityFields {
 public:
  using const_iterator = const NaturalIdentityEntry*;

  template <std::size_t N>
  explicit constexpr NaturalIdentityFields(const std::array<NaturalIdentityEntry, N>& entries) noexcept
      : first_(entries.data()), count_(N) {}
  NaturalIdentityFields(const NaturalIdentityFields&) = delete;
  NaturalIdentityFields& operator=(const NaturalIdentityFields&) = delete;

  // Every kind has an entry, so the lookup always finds one.
  constexpr const FieldNames& operator[](ComponentType kind) const noexcept {
    for (const NaturalIdentityEntry& e : *this)
      if (e.kind == kind) return e.fields;
    return first_->fields;  // not reached: the table holds every kind
  }
  constexpr const_iterator begin() const noexcept { return first_; }
  constexpr const_iterator end() const noexcept { return first_ + count_; }
  constexpr std::size_t size() const noexcept { return count_; }

 private:
  const NaturalIdentityEntry* first_;
  std::size_t count_;
};

namespace detail {

inline constexpr std::array<std::string_view, 1> kSpine{"spine"};
inline constexpr std::array<std::string_view, 1> kWeight{"weight_gr"};
inline constexpr std::array<std::string_view, 2> kWeightFitSize{"weight_gr", "fit_size"};
inline constexpr std::array<std::string_view, 2> kWidthLength{"width", "length_in"};
inline constexpr std::array<std::string_view, 3> kShaftWeightFitSize{"shaft", "weight_gr", "fit_size"};
inline constexpr std::array<std::string_view, 2> kShaftFitSize{"shaft", "fit_size"};

template <std::size_t N>
constexpr FieldNames names(const std::array<std::string_view, N>& a) noexcept {
  return FieldNames(a.data(), N);
}

inline constexpr std::array<NaturalIdentityEntry, 10> kEntries{{
    {ComponentType::SHAFT, names(kSpine)},
    {ComponentType::FLETCHING, names(kWeight)},
    {ComponentType::WEIGHT, names(kWeightFitSize)},
    {ComponentType::POINT, names(kWeightFitSize)},
    {ComponentType::NOCK, FieldNames(nullptr, 0)},
    {ComponentType::WRAP, names(kWidthLength)},
    {ComponentType::POINT_ADAPTER, names(kShaftWeightFitSize)},
    {ComponentType::NOCK_BUSHING, names(kShaftFitSize)},
    {ComponentType::FRONT_COLLAR, names(kShaftFitSize)},
    {ComponentType::NOCK_COLLAR, names(kShaftFitSize)},
}};

}  // namespace detail

inline constexpr NaturalIdentityFields SPEC_NATURAL_IDENTITY_FIELDS{detail::kEntries};

}  // namespace vxl_shared::component_catalog::natural_identity
