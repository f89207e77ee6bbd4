#pragma once

// The error hierarchy of the system. Every error carries the type name that
// output texts print ("SnapshotError", "PermissionError", ...) and its message.
// Control-flow exits (the parser's usage exit, an interrupt) are not
// std::exceptions, so a guard that catches std::exception lets them through.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core::utils {

class Error : public std::exception {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  virtual const char* type_name() const noexcept { return "Error"; }

  // The error this one was raised because of, when any.
  std::exception_ptr cause() const noexcept { return cause_; }
  void set_cause(std::exception_ptr cause) noexcept { cause_ = std::move(cause); }

 private:
  std::string message_;
  std::exception_ptr cause_;
};

// Declares an error type `Name` derived from `Base` whose printed type name is "Name".
// `Base` may be qualified (utils::Error): its constructors are inherited
// through an alias.
#define VXL_DEFINE_ERROR(Name, Base)                                      \
  class Name : public Base {                                              \
    using vxl_base_type = Base;                                           \
                                                                          \
   public:                                                                \
    using vxl_base_type::vxl_base_type;                                   \
    const char* type_name() const noexcept override { return #Name; }     \
  }

// Python's built-in kinds, each under the base Python gives it, so that a
// guard written for the base (LookupError, ArithmeticError) catches them too.
VXL_DEFINE_ERROR(ValueError, Error);
VXL_DEFINE_ERROR(UnicodeError, ValueError);
VXL_DEFINE_ERROR(UnicodeEncodeError, UnicodeError);
VXL_DEFINE_ERROR(UnicodeDecodeError, UnicodeError);
VXL_DEFINE_ERROR(TypeError, Error);
VXL_DEFINE_ERROR(LookupError, Error);
VXL_DEFINE_ERROR(KeyError, LookupError);
VXL_DEFINE_ERROR(IndexError, LookupError);
VXL_DEFINE_ERROR(ArithmeticError, Error);
VXL_DEFINE_ERROR(OverflowError, ArithmeticError);
VXL_DEFINE_ERROR(ZeroDivisionError, ArithmeticError);
VXL_DEFINE_ERROR(AttributeError, Error);
VXL_DEFINE_ERROR(RuntimeError, Error);
VXL_DEFINE_ERROR(NotImplementedError, RuntimeError);
VXL_DEFINE_ERROR(RecursionError, RuntimeError);
VXL_DEFINE_ERROR(AssertionError, Error);

// Operating-system errors, with the four kind names of the system's texts.
// The text is "[WinError n] <message>" or "[Errno n] <strerror>", then ": " and
// the path as it is, when there is one, and " -> " and the second path of a
// two-path call (a rename), as Python adds it.
class OSError : public Error {
 public:
  // `code` is the Windows error code when `is_winerror`, otherwise an errno value.
  OSError(int errno_value, std::optional<unsigned long> winerror, std::string system_message,
          std::optional<std::string> filename = std::nullopt, std::optional<std::string> filename2 = std::nullopt);
  // An error of a recorded or synthetic kind, with a text of its own.
  explicit OSError(std::string text) : Error(std::move(text)) {}
  const char* type_name() const noexcept override { return "OSError"; }

  int errno_value() const noexcept { return errno_; }
  std::optional<unsigned long> winerror() const noexcept { return winerror_; }
  const std::optional<std::string>& filename() const noexcept { return filename_; }
  const std::optional<std::string>& filename2() const noexcept { return filename2_; }

 private:
  int errno_ = 0;
  std::optional<unsigned long> winerror_;
  std::optional<std::string> filename_;
  std::optional<std::string> filename2_;
};

#define VXL_DEFINE_OS_ERROR(Name)                                         \
  class Name : public OSError {                                           \
   public:                                                                \
    using OSError::OSError;                                               \
    const char* type_name() const noexcept override { return #Name; }     \
  }

VXL_DEFINE_OS_ERROR(FileNotFoundError);
VXL_DEFINE_OS_ERROR(PermissionError);
VXL_DEFINE_OS_ERROR(FileExistsError);

// The errno value that CPython maps a Windows error code to.
int winerror_to_errno(unsigned long winerror) noexcept;
// The kind name that CPython gives an errno value, folded to the four kinds.
const char* os_error_kind(int errno_value) noexcept;

// Throws the OSError of the right kind for an errno value.
[[noreturn]] void throw_errno(int errno_value, std::optional<std::string> filename = std::nullopt,
                              std::optional<std::string> filename2 = std::nullopt);
// Throws the OSError of the right kind for a Windows error code, with the
// system's message for it.
[[noreturn]] void throw_winerror(unsigned long winerror, std::optional<std::string> filename = std::nullopt,
                                 std::optional<std::string> filename2 = std::nullopt);
// Throws an OSError whose kind is named (one of the four) and whose text is given.
[[noreturn]] void throw_os_error_kind(std::string_view kind, std::string text);

// The printed type name of any exception: our own type names; "MemoryError"
// for std::bad_alloc; "RuntimeError" for other errors of C++ libraries.
std::string type_name_of(const std::exception& e);
// The message of any exception.
std::string message_of(const std::exception& e);
// "<type name>: <message>".
std::string describe(const std::exception& e);
// Python's str() of the exception: its message, but a KeyError's in quotes
// as the repr of its key ("'missing key'"); empty stays empty.
std::string str_of(const std::exception& e);

}  // namespace core::utils
