/*
 * Checks the runtime description in its two forms: the ordered list of key and value pairs, and
 * the single line made from it. The list has a fixed order that the tests index by position, while
 * the line is sorted by key. Expected values branch on the build platform, because the platform
 * text is put together differently on Windows.
 */
#include "core/logging/runtime_info.hpp"

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"

namespace ri = core::logging::runtime_info;

namespace {

bool three_numbers(const std::string& text) {
  int dots = 0;
  bool digit = false;
  for (char c : text) {
    if (c == '.') {
      // A dot needs a digit before it, so "3..1" fails at its second dot. "3.11.4" ends with two
      // dots and a digit seen after the last one, and passes.
      if (!digit) return false;
      ++dots;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return dots == 2 && digit;
}

}  // namespace

TEST(RuntimeInfo, SevenEntriesInOrder) {
  const ri::RuntimeInfo info = ri::collect_runtime_info();
  ASSERT_EQ(info.size(), 7u);
  const char* keys[] = {"app_name", "app_version", "runtime_version", "platform", "system", "release", "machine"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(info[i].first, keys[i]);
  EXPECT_EQ(info[0].second, "Vexlo");
  EXPECT_EQ(info[1].second, "2.1.0");
  EXPECT_TRUE(three_numbers(info[2].second)) << info[2].second;
  for (const auto& [key, value] : info) {
    EXPECT_FALSE(value.empty()) << key;
    EXPECT_EQ(value.find('\n'), std::string::npos) << key;
  }
  const std::string& platform = info[3].second;
  if (test_support::kWindowsBuild) {
    EXPECT_EQ(info[4].second, "Windows");
    EXPECT_EQ(info[6].second, "AMD64");
    // "Windows-<release>-<major.minor.build>-SP<n>".
    EXPECT_EQ(platform.rfind("Windows-" + info[5].second + "-", 0), 0u) << platform;
    EXPECT_NE(platform.find("-SP"), std::string::npos) << platform;
  } else {
    EXPECT_EQ(platform.rfind(info[4].second + "-" + info[5].second + "-" + info[6].second, 0), 0u) << platform;
  }
}

TEST(RuntimeInfo, OneLineSortedByKey) {
  const std::string line = ri::format_runtime_info();
  EXPECT_EQ(line.rfind("app_name=Vexlo | app_version=2.1.0 | machine=", 0), 0u) << line;
  const std::string system = test_support::kWindowsBuild ? "Windows" : ri::collect_runtime_info()[4].second;
  // " | system=" is 10 characters long, so the substring covers the label and the value up to the
  // end of the line. "system" sorts after the other six keys.
  EXPECT_TRUE(line.size() > system.size() && line.substr(line.size() - system.size() - 10) == " | system=" + system)
      << line;
  // An empty list is taken as "collect it now" and gives the same line as the call without
  // arguments.
  EXPECT_EQ(ri::format_runtime_info(ri::RuntimeInfo{}), line);
  EXPECT_EQ(ri::format_runtime_info(ri::RuntimeInfo{{"b", "2"}, {"a", "1"}}), "a=1 | b=2");
  // Values are written as they are, so a separator inside one is not escaped.
  EXPECT_EQ(ri::format_runtime_info(ri::RuntimeInfo{{"k", "x | y=z"}}), "k=x | y=z");
}
