#pragma once

// The scales at which the catalog stores measurements as integers.

#include <cstdint>

namespace vxl_shared::core::database::definitions {

// Weights in grains and shaft weight per length in grains per inch: two decimals kept.
inline constexpr std::int64_t WEIGHT_MULTIPLIER = 100;
// Lengths, diameters, centre of gravity and weight location in inches: four decimals kept.
inline constexpr std::int64_t LENGTH_MULTIPLIER = 10000;

}  // namespace vxl_shared::core::database::definitions
