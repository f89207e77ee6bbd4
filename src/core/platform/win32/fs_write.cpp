/*
 * Renames and copies files, including those with long paths. The public functions turn their paths
 * into wide ones through win_path, and errors are thrown with the path as the caller gave it. The
 * two renames differ only in the flag they hand to move_file, while the copy also carries over the
 * source's access time.
 */
#include "core/platform/fs_write.hpp"

#include <windows.h>

#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::fs_write {

using utils::throw_winerror;

namespace {

// The wide form of a path, in the long-path form from 240 characters on.
std::wstring win_path(const std::string& path) {
  const std::u16string u = utils::to_utf16(path);
  std::wstring w(u.begin(), u.end());
  if (w.size() < 240 || w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
  const DWORD size = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (size == 0) throw_winerror(GetLastError(), path);
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(w.c_str(), size, full.data(), nullptr);
  // On success n excludes the NUL and is below size; otherwise the path outgrew the buffer, as
  // when the current directory changes between the calls.
  if (n == 0 || n >= size) throw_winerror(n == 0 ? GetLastError() : ERROR_BAD_PATHNAME, path);
  full.resize(n);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  // \\srv\data\f becomes \\?\UNC\srv\data\f.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

void move_file(const std::string& from, const std::string& to, DWORD flags) {
  if (MoveFileExW(win_path(from).c_str(), win_path(to).c_str(), flags)) return;
  throw_winerror(GetLastError(), from, to);
}

}  // namespace

// Without flags MoveFileExW fails if the target exists; it also refuses to move a file to another
// volume.
void rename_no_replace(const std::string& from, const std::string& to) { move_file(from, to, 0); }

void rename_replace(const std::string& from, const std::string& to) {
  move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

void copy_file_with_metadata(const std::string& from, const std::string& to) {
  const std::wstring source = win_path(from);
  const std::wstring target = win_path(to);
  FILETIME access{};
  FILETIME write{};
  {
    // The times are read before the copy, because reading the source can itself update its access
    // time.
    Handle h(CreateFileW(source.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) throw_winerror(GetLastError(), from);
    if (!GetFileTime(h.get(), nullptr, &access, &write)) throw_winerror(GetLastError(), from);
  }
  // CopyFileW keeps the attributes (the read-only bit among them) and the
  // modification time; the access time is set afterwards.
  if (!CopyFileW(source.c_str(), target.c_str(), TRUE)) {
    const DWORD e = GetLastError();
    // An error about an existing target names `to`; any other names `from`.
    throw_winerror(e, e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? to : from);
  }
  Handle h(CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) throw_winerror(GetLastError(), to);
  if (!SetFileTime(h.get(), nullptr, &access, &write)) throw_winerror(GetLastError(), to);
}

}  // namespace core::platform::fs_write
