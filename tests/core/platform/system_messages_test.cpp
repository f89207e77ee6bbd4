/*
 * Checks the texts made from C library error numbers and from Windows error codes. The second half
 * runs on Windows builds and is skipped elsewhere.
 */
#include "core/platform/system_messages.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using core::platform::errno_message;
using core::platform::winerror_message;

TEST(SystemMessages, ErrnoMessageIsTheCLibraryText) {
  EXPECT_EQ(errno_message(ENOENT), "No such file or directory");
  // Only the presence of a text is required here, not its wording.
  EXPECT_FALSE(errno_message(EACCES).empty());
}

TEST(SystemMessages, WinerrorMessageHasNoTrailingStopOrBlanks) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows system messages exist only on Windows";
#else
  // Windows's own wording, and Wine's (which the Windows build runs under here).
  struct Case {
    unsigned long code;
    const char* windows_text;
    const char* wine_text;
  };
  const Case cases[] = {
      {2, "The system cannot find the file specified", "File not found"},
      {3, "The system cannot find the path specified", "Path not found"},
      {5, "Access is denied", "Access denied"},
  };
  for (const auto& c : cases) {
    const std::string text = winerror_message(c.code);
    // Windows ends these messages with a full stop and a line break, so exact equality with either
    // wording proves that both were stripped.
    EXPECT_TRUE(text == c.windows_text || text == c.wine_text) << c.code << ": " << text;
  }
  // No system text: CPython's fallback wording.
  EXPECT_EQ(winerror_message(0xDEADBEEFUL), "Windows Error 0xdeadbeef");
#endif
}

}  // namespace
