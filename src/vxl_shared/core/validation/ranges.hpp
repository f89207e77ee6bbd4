#pragma once

// Inclusive numeric ranges: immutable pairs of limits that test nothing
// themselves (a minimum above the maximum is accepted); equal when both
// limits are, hashing by both. Plain values; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/utils/value.hpp"

namespace vxl_shared::core::validation::ranges {

struct FloatRange {
  double minimum = 0;
  double maximum = 0;
  friend bool operator==(const FloatRange&, const FloatRange&) = default;
};

struct IntRange {
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  friend bool operator==(const IntRange&, const IntRange&) = default;
};

// As value records of the dynamic model ("FloatRange(minimum=0.0, maximum=350.0)").
::core::utils::value::Value to_value(const FloatRange& range);
::core::utils::value::Value to_value(const IntRange& range);

}  // namespace vxl_shared::core::validation::ranges

template <>
struct std::hash<vxl_shared::core::validation::ranges::FloatRange> {
  std::size_t operator()(const vxl_shared::core::validation::ranges::FloatRange& r) const noexcept {
    const std::size_t a = std::hash<double>{}(r.minimum == 0 ? 0.0 : r.minimum);
    return a ^ (std::hash<double>{}(r.maximum == 0 ? 0.0 : r.maximum) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
};
template <>
struct std::hash<vxl_shared::core::validation::ranges::IntRange> {
  std::size_t operator()(const vxl_shared::core::validation::ranges::IntRange& r) const noexcept {
    const std::size_t a = std::hash<std::int64_t>{}(r.minimum);
    return a ^ (std::hash<std::int64_t>{}(r.maximum) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
};
