/*
 * Operating-system failures become typed errors here: a Windows code passes through
 * winerror_to_errno and os_error_kind to a Python exception name, and the error raised by
 * throw_winerror must carry that same name. The later tests pin the message text, with and without
 * a path, and the names that type_name_of and describe give to own and standard-library
 * exceptions.
 */
#include "core/utils/errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace {

using namespace core::utils;

TEST(OsErrorKinds, WindowsCodesMapAsCPythonDoes) {
  struct Case {
    unsigned long code;
    const char* kind;
  };
  const Case cases[] = {
      {2, "FileNotFoundError"}, {3, "FileNotFoundError"}, {53, "FileNotFoundError"},
      {5, "PermissionError"},   {21, "PermissionError"},  {32, "PermissionError"},
      {33, "PermissionError"},  {80, "FileExistsError"},  {183, "FileExistsError"},
      {87, "OSError"},          {112, "OSError"},         {267, "OSError"},
      {0x80070005UL, "PermissionError"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(os_error_kind(winerror_to_errno(c.code)), c.kind) << c.code;
    try {
      throw_winerror(c.code, "C:\\x");
    } catch (const OSError& e) {
      // The handler catches the base class, yet type_name() still reports the more specific kind.
      EXPECT_STREQ(e.type_name(), c.kind) << c.code;
      // The code is kept as given: 0x80070005 comes back whole, although its kind is that of code
      // 5.
      EXPECT_EQ(e.winerror(), c.code);
    }
  }
}

TEST(OsErrorKinds, ErrnoValues) {
  EXPECT_STREQ(os_error_kind(ENOENT), "FileNotFoundError");
  EXPECT_STREQ(os_error_kind(EACCES), "PermissionError");
  EXPECT_STREQ(os_error_kind(EPERM), "PermissionError");
  EXPECT_STREQ(os_error_kind(EEXIST), "FileExistsError");
  EXPECT_STREQ(os_error_kind(EISDIR), "OSError");
}

TEST(OsErrorText, NamesTheCodeThenThePathAsItIs) {
  try {
    throw_errno(ENOENT, "/tmp/a b\\c");
  } catch (const FileNotFoundError& e) {
    const std::string text = e.message();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("[Errno " + std::to_string(ENOENT) + "] ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(": /tmp/a b\\c")) << text;
    EXPECT_EQ(describe(e), "FileNotFoundError: " + text);
  }
  const OSError e(5, 5UL, "Access is denied", std::string("C:\\Users\\bob\\x.db"));
  EXPECT_EQ(e.message(), "[WinError 5] Access is denied: C:\\Users\\bob\\x.db");
  const OSError no_path(5, 5UL, "Access is denied");
  EXPECT_EQ(no_path.message(), "[WinError 5] Access is denied");
}

TEST(ErrorNames, OwnAndLibraryErrors) {
  EXPECT_EQ(type_name_of(ValueError("v")), "ValueError");
  EXPECT_EQ(describe(ValueError("bad")), "ValueError: bad");
  EXPECT_EQ(type_name_of(std::bad_alloc()), "MemoryError");
  EXPECT_EQ(type_name_of(std::runtime_error("x")), "RuntimeError");
  // std::logic_error does not derive from std::runtime_error but gets the same name.
  EXPECT_EQ(describe(std::logic_error("oops")), "RuntimeError: oops");
  EXPECT_EQ(describe(RuntimeError("")), "RuntimeError: ");
}

}  // namespace
