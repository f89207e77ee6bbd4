/*
 * Deletes one file, given a root folder and a list of path components, without going through
 * links. remove_file_beneath opens the root and then each folder below it, reads the attributes
 * from the open handle and holds the handles until it returns. The file is then opened, checked
 * and marked for deletion through one handle, so the check and the deletion concern the same file.
 * A link on the way, or a target that is a link or folder, comes back as a status; other failures
 * are thrown.
 */
#include "core/platform/fs_beneath.hpp"
#include "core/platform/native_text.hpp"

#include <windows.h>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::fs {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) noexcept : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  // Emptying the source leaves a single owner, so moving handles into a growing vector never
  // closes one twice.
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  HANDLE get() const noexcept { return h_; }
  bool valid() const noexcept { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

std::wstring wide(const std::string& text) {
  // CreateFileW reads a path up to its first NUL, so the check comes before the conversion.
  refuse_embedded_nul(text);
  const std::u16string u16 = core::utils::to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

// Opens the entry itself (never a reparse point's target). Folders are shared
// for reading and writing but not for deletion, so while the handle is open
// nobody can rename, delete or replace them.
Handle open_entry(const std::string& path, DWORD access, DWORD share) {
  HANDLE h = ::CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) core::utils::throw_winerror(::GetLastError(), path);
  return Handle(h);
}

DWORD attributes_of(const Handle& handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) {
    core::utils::throw_winerror(::GetLastError(), path);
  }
  return info.dwFileAttributes;
}

}  // namespace

RemoveBeneathResult remove_file_beneath(const std::string& root,
                                        const std::vector<std::string>& components) {
  using Status = RemoveBeneathResult::Status;
  // With no components there is no file to name, and components.back() below would be undefined.
  if (components.empty()) core::utils::throw_winerror(ERROR_INVALID_PARAMETER, root);

  std::vector<Handle> held;
  std::string reached = root;
  // For {"a", "b", "f.txt"} this opens root, root\a and root\a\b; the last component is left for
  // the file step.
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) reached = join(reached, components[i - 1]);
    Handle folder = open_entry(reached, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE);
    const DWORD attributes = attributes_of(folder, reached);
    // Index 0 stands for the root itself, so 2 in that example points at components[1], "b".
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {Status::linked_folder, i};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      core::utils::throw_winerror(ERROR_DIRECTORY, reached);
    }
    held.push_back(std::move(folder));
  }

  const std::string target = join(reached, components.back());
  Handle file = open_entry(target, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  const DWORD attributes = attributes_of(file, target);
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    return {Status::changed_file, components.size()};
  }
  // The file goes when its last handle closes. `file` is declared after `held`, so it closes
  // before the folders do.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    core::utils::throw_winerror(::GetLastError(), target);
  }
  return {Status::removed, components.size()};
}

}  // namespace core::platform::fs
