/*
 * Hashes a file's content in pieces of 64 KiB, so the memory used does not grow with the file.
 */
#include "core/platform/file_digest.hpp"
#include "core/platform/native_text.hpp"

#include <windows.h>

#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::fs {

std::string sha256_file(const std::string& path) {
  refuse_embedded_nul(path);
  const std::u16string u16 = core::utils::to_utf16(path);
  const std::wstring wpath(u16.begin(), u16.end());
  // A file that another program is writing can still be opened; without delete sharing it cannot
  // be renamed or deleted meanwhile.
  HANDLE h = ::CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) core::utils::throw_winerror(::GetLastError(), path);
  Sha256 hash;
  std::vector<char> buffer(1 << 16);
  while (true) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      // Taken before CloseHandle, which may overwrite it.
      const DWORD error = ::GetLastError();
      ::CloseHandle(h);
      core::utils::throw_winerror(error, path);
    }
    // A successful read of zero bytes is the end of the file.
    if (n == 0) break;
    hash.update(buffer.data(), n);
  }
  ::CloseHandle(h);
  return hash.hex_digest();
}

}  // namespace core::platform::fs
