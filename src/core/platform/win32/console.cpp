/*
 * Sets the standard streams to binary, expands line ends for them, measures the console window and
 * reads environment variables. Text for a prepared stream must first pass through to_text_mode,
 * since the runtime then adds no carriage returns.
 */
#include "core/platform/console.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform {

void set_stdout_binary() { _setmode(_fileno(stdout), _O_BINARY); }

void prepare_standard_streams() {
  // The program writes "\r\n" itself (to_text_mode), so the C runtime must
  // not translate once more.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string to_text_mode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // A '\r' already there is not looked at: "a\r\n" becomes "a\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::optional<int> stdout_console_columns() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Fails when the output is redirected to a file or pipe, which has no width.
  if (!GetConsoleScreenBufferInfo(handle, &info)) return std::nullopt;
  // Both edges are inclusive: 0 to 119 makes 120 columns.
  return static_cast<int>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::optional<std::string> environment_variable(std::string_view name) {
  // No variable's name holds U+0000: such a name names none.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::u16string wide = core::utils::to_utf16(name);
  const auto* wname = reinterpret_cast<const wchar_t*>(wide.c_str());
  // This size counts the closing NUL, so a variable set to empty text needs 1 and is told apart
  // from an unset one.
  DWORD size = GetEnvironmentVariableW(wname, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::vector<wchar_t> buffer(size);
  DWORD got = GetEnvironmentVariableW(wname, buffer.data(), size);
  if (got >= size) return std::nullopt;
  return core::utils::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), got));
}

}  // namespace core::platform
