#include "core/utils/pynumber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/utils/errors.hpp"

namespace {

using core::utils::pynumber::float_repr;

TEST(FloatRepr, EdgeValues) {
  struct Case {
    double value;
    const char* repr;  // Python 3.11's repr()
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1e+16, "1e+16"},
      {1000000000000000.0, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {0.0001234, "0.0001234"},
      {1.5e-07, "1.5e-07"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e+308, "1.7976931348623157e+308"},
      {123456789.0, "123456789.0"},
      {1e+22, "1e+22"},
      {1e+100, "1e+100"},
      {-1e-100, "-1e-100"},
      {0.30000000000000004, "0.30000000000000004"},
      {2.675, "2.675"},
      {1.0 / 3, "0.3333333333333333"},
      {1.2345678901234567e+19, "1.2345678901234567e+19"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {NAN, "nan"},
      {-NAN, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_repr(c.value), c.repr);
}

}  // namespace
