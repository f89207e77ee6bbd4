// TEMPORARY: the two file-system functions the command line needs, until the
// file-system layer lands; delete this file then.

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::fs {

// CREATE_NEW fails if the path exists, so an existing file is never overwritten. Empty content
// skips the loop and gives an empty file.
void create_exclusive(const std::string& path, std::string_view content) {
  const std::u16string wide = core::utils::to_utf16(path);
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) core::utils::throw_winerror(GetLastError(), path);
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so content goes out in pieces of at most 1 GiB; advancing
    // by `written` also covers a short write.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) {
      // CloseHandle may change the last error, so it is saved first.
      const DWORD error = GetLastError();
      CloseHandle(file);
      core::utils::throw_winerror(error, path);
    }
    done += written;
  }
  if (!CloseHandle(file)) core::utils::throw_winerror(GetLastError(), path);
}

// Works on the text alone and leaves ".." in place. "C:/a/./b//c" becomes "C:\a\b\c", and empty
// text becomes ".".
std::string normalize_text(std::string_view text) {
  std::string path(text);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  std::string drive;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // \\server\share or \\?\X: prefix
    std::size_t sep = path.find('\\', 2);
    if (sep != std::string::npos) {
      // In \\srv\data\x the prefix ends at the fourth backslash: pos is 10 and drive is
      // \\srv\data.
      std::size_t sep2 = path.find('\\', sep + 1);
      pos = sep2 == std::string::npos ? path.size() : sep2;
      drive = path.substr(0, pos);
    }
  } else if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    pos = 2;
  }
  // Tells C:\a from C:a, which is relative to the drive's current folder and must not gain a
  // backslash.
  const bool rooted = pos < path.size() && path[pos] == '\\';
  std::vector<std::string> parts;
  std::size_t start = pos;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  std::string out = drive;
  // A share prefix gets its backslash even with nothing after it: \\srv\data becomes \\srv\data\.
  if (rooted || (!drive.empty() && drive[0] == '\\')) out += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  if (!drive.empty() && drive[0] == '\\' && parts.empty()) return out;
  return out.empty() ? "." : out;
}

}  // namespace core::platform::fs
