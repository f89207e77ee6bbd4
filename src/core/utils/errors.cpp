/*
 * Builds and throws operating-system errors in the form Python gives them, and turns caught
 * exceptions back into text. A Windows code is first mapped to an errno value, which picks the
 * class to throw, while the text still shows the Windows code. The second half works from a
 * `std::exception` reference: it asks the project's own errors for their name and message and
 * gives other exceptions a Python-like name.
 */
#include "core/utils/errors.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "core/platform/system_messages.hpp"
#include "core/utils/repr.hpp"

namespace core::utils {

namespace {

// The Windows code takes precedence in the prefix when there is one. A second path is printed only
// after a first, as in "[Errno 2] No such file or directory: a -> b".
std::string os_error_text(int errno_value, const std::optional<unsigned long>& winerror,
                          const std::string& system_message,
                          const std::optional<std::string>& filename,
                          const std::optional<std::string>& filename2) {
  std::string text = winerror ? "[WinError " + std::to_string(*winerror) + "] "
                              : "[Errno " + std::to_string(errno_value) + "] ";
  text += system_message;
  if (filename) text += ": " + *filename;
  if (filename && filename2) text += " -> " + *filename2;
  return text;
}

// Constructs the chosen class through the constructor it shares with OSError, so the kinds differ
// in type and printed name but carry the same data.
template <typename E>
[[noreturn]] void throw_kind(int errno_value, std::optional<unsigned long> winerror, std::string message,
                             std::optional<std::string> filename, std::optional<std::string> filename2) {
  throw E(errno_value, winerror, std::move(message), std::move(filename), std::move(filename2));
}

// Uses the same errno groups as `os_error_kind`, so a change to one has to be made in both. The
// cases need no break because `throw_kind` does not return.
[[noreturn]] void throw_by_kind(int errno_value, std::optional<unsigned long> winerror, std::string message,
                                std::optional<std::string> filename, std::optional<std::string> filename2) {
  switch (errno_value) {
    case ENOENT:
      throw_kind<FileNotFoundError>(errno_value, winerror, std::move(message), std::move(filename),
                                    std::move(filename2));
    case EACCES:
    case EPERM:
      throw_kind<PermissionError>(errno_value, winerror, std::move(message), std::move(filename), std::move(filename2));
    case EEXIST:
      throw_kind<FileExistsError>(errno_value, winerror, std::move(message), std::move(filename), std::move(filename2));
    default:
      throw_kind<OSError>(errno_value, winerror, std::move(message), std::move(filename), std::move(filename2));
  }
}

}  // namespace

// The base class is initialized first, so the text is composed while both paths are still intact;
// only then are they moved into the members.
OSError::OSError(int errno_value, std::optional<unsigned long> winerror,
                 std::string system_message, std::optional<std::string> filename,
                 std::optional<std::string> filename2)
    : Error(os_error_text(errno_value, winerror, system_message, filename, filename2)),
      errno_(errno_value),
      winerror_(winerror),
      filename_(std::move(filename)),
      filename2_(std::move(filename2)) {}

// CPython's table (PC/errmap.h) from Windows error codes to errno values.
int winerror_to_errno(unsigned long winerror) noexcept {
  // An HRESULT that wraps a Win32 code is reduced to that code: 0x80070005 becomes 5 and then maps
  // to EACCES.
  if ((winerror & 0xFFFF0000UL) == 0x80070000UL) winerror &= 0xFFFFUL;
  // In the socket range, the six listed codes are an errno value plus 10000, so 10013 becomes 13.
  // The others are returned unchanged.
  if (winerror >= 10000 && winerror < 12000) {
    switch (winerror) {
      case 10004:  // WSAEINTR
      case 10009:  // WSAEBADF
      case 10013:  // WSAEACCES
      case 10014:  // WSAEFAULT
      case 10022:  // WSAEINVAL
      case 10024:  // WSAEMFILE
        return static_cast<int>(winerror - 10000);
      default:
        return static_cast<int>(winerror);
    }
  }
  switch (winerror) {
    case 2: case 3: case 15: case 18: case 53: case 67: case 161: case 206:
      return ENOENT;
    case 10:
      return E2BIG;
    case 11: case 188: case 189: case 190: case 191: case 192: case 193: case 194:
    case 195: case 196: case 197: case 198: case 199: case 200: case 201: case 202:
      return ENOEXEC;
    case 6: case 114: case 130:
      return EBADF;
    case 128: case 129:
      return ECHILD;
    case 89: case 164: case 215:
      return EAGAIN;
    case 7: case 8: case 9: case 1816:
      return ENOMEM;
    case 5: case 16: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34:
    case 35: case 36: case 65: case 82: case 83: case 108: case 132: case 158: case 167:
      // These codes end as a PermissionError when thrown, for instance 5 (access denied) and 32
      // (sharing violation).
      return EACCES;
    case 80: case 183:
      return EEXIST;
    case 17:
      return EXDEV;
    case 267:
      return ENOTDIR;
    case 4:
      return EMFILE;
    case 112:
      return ENOSPC;
    case 109: case 232:
      return EPIPE;
    case 145:
      return ENOTEMPTY;
    case 1113:
      return EILSEQ;
    default:
      // An unlisted code, 0 included, becomes EINVAL and so a plain OSError; the original code
      // remains available from the error object.
      return EINVAL;
  }
}

const char* os_error_kind(int errno_value) noexcept {
  switch (errno_value) {
    case ENOENT:
      return "FileNotFoundError";
    case EACCES:
    case EPERM:
      return "PermissionError";
    case EEXIST:
      return "FileExistsError";
    default:
      return "OSError";
  }
}

void throw_errno(int errno_value, std::optional<std::string> filename, std::optional<std::string> filename2) {
  throw_by_kind(errno_value, std::nullopt, platform::errno_message(errno_value), std::move(filename),
                std::move(filename2));
}

void throw_winerror(unsigned long winerror, std::optional<std::string> filename, std::optional<std::string> filename2) {
  // The errno value selects the class and the Windows code selects the message. Code 183 maps to
  // EEXIST, so a FileExistsError is thrown whose text starts with "[WinError 183]".
  throw_by_kind(winerror_to_errno(winerror), winerror, platform::winerror_message(winerror), std::move(filename),
                std::move(filename2));
}

// The text is used as it is, without prefix or paths, and the error reports errno 0 and no Windows
// code. An unknown kind falls through to plain OSError.
void throw_os_error_kind(std::string_view kind, std::string text) {
  if (kind == "FileNotFoundError") throw FileNotFoundError(std::move(text));
  if (kind == "PermissionError") throw PermissionError(std::move(text));
  if (kind == "FileExistsError") throw FileExistsError(std::move(text));
  throw OSError(std::move(text));
}

std::string type_name_of(const std::exception& e) {
  // The virtual call yields the name of the actual class, even though the cast only asks for the
  // common base.
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->type_name();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "MemoryError";
  return "RuntimeError";
}

std::string message_of(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  // Python's MemoryError normally has no message, and the text of `what()` differs between
  // standard libraries, so it is left out.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "";
  return e.what();
}

// Uses the raw message, so a KeyError is not quoted here. For `std::bad_alloc` the result is
// "MemoryError: " with nothing after the colon.
std::string describe(const std::exception& e) { return type_name_of(e) + ": " + message_of(e); }

std::string str_of(const std::exception& e) {
  std::string message = message_of(e);
  // The cast also matches classes derived from KeyError. The empty test comes first because the
  // repr of an empty string would be a pair of quotes.
  if (message.empty() || !dynamic_cast<const KeyError*>(&e)) return message;
  return py_repr(message);
}

}  // namespace core::utils
