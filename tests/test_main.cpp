#include <gtest/gtest.h>

#include "core/platform/console.hpp"

int main(int argc, char** argv) {
  // The test listing must reach CTest with LF line ends, also on Windows.
  core::platform::set_stdout_binary();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
