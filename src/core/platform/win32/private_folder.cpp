/*
 * Creates folders with an access list of their own, deletes folder trees without descending into
 * links, gives a path's access list as text and draws random characters. Deletion recurses between
 * remove_contents and remove_entry: a folder is opened, its attributes are read from the handle,
 * its contents go first, and it is removed by name once the handle is closed. Each path travels in
 * two forms, a wide one for the system calls and a narrow one, `shown`, for error messages.
 */
#include <windows.h>
#include <bcrypt.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "core/platform/private_folder.hpp"
#include "core/platform/native_text.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::private_folder {

namespace {

std::wstring wide(const std::string& text) {
  // The system calls stop at the first NUL, so text with one inside would name a different,
  // shorter path.
  refuse_embedded_nul(text);
  const std::u16string u = utils::to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(const std::wstring& text) {
  return utils::from_utf16(std::u16string(text.begin(), text.end()));
}

// unique_ptr skips its deleter only for null, so INVALID_HANDLE_VALUE, which CreateFileW returns
// on failure, is tested here as well.
struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Frees what the security conversion calls allocate; that memory belongs to LocalFree, not to
// delete or CoTaskMemFree.
struct LocalFreer {
  void operator()(void* p) const { ::LocalFree(p); }
};

// The SID of the running process's user, as SDDL text.
std::wstring current_user_sid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    utils::throw_winerror(::GetLastError());
  }
  Handle token(raw);
  // The first query is expected to fail and only reports the size needed, since the length of a
  // SID varies.
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size == 0 ? 1 : size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    utils::throw_winerror(::GetLastError());
  }
  // User.Sid points into `buffer`, which must stay alive until the SID has been converted.
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(user->User.Sid, &text)) utils::throw_winerror(::GetLastError());
  std::unique_ptr<void, LocalFreer> owned(text);
  return std::wstring(text);
}

// The terminator is compared too, so real entries such as ".a" or "..." are not taken for the
// folder itself or its parent.
bool is_dot_name(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == 0) || (name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

// Opens the entry itself (a reparse point is not followed). Without delete
// sharing, a folder held open this way cannot be renamed or replaced while
// its contents are enumerated and removed.
Handle open_entry(const std::wstring& path, const std::string& shown) {
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) utils::throw_winerror(::GetLastError(), shown);
  return Handle(h);
}

DWORD attributes_of(const Handle& handle, const std::string& shown) {
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info)) {
    utils::throw_winerror(::GetLastError(), shown);
  }
  return info.FileAttributes;
}

// Collects all the names and closes the search before returning, so the caller's deletions do not
// disturb a running enumeration.
std::vector<std::wstring> entry_names(const std::wstring& folder, const std::string& shown) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  const std::wstring pattern = folder + L"\\*";
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return names;  // no entry at all
    utils::throw_winerror(error, shown);
  }
  for (;;) {
    if (!is_dot_name(data.cFileName)) names.emplace_back(data.cFileName);
    if (!::FindNextFileW(find, &data)) {
      // FindClose may change the last error, so it is saved first; ERROR_NO_MORE_FILES is the
      // normal end of the list.
      const DWORD error = ::GetLastError();
      ::FindClose(find);
      if (error != ERROR_NO_MORE_FILES) utils::throw_winerror(error, shown);
      return names;
    }
  }
}

void remove_entry(const std::wstring& path, const std::string& shown);

// Removes everything inside `folder`, which the caller holds open.
void remove_contents(const std::wstring& folder, const std::string& shown) {
  // The first failure is thrown through all levels of the recursion; entries deleted before it
  // stay deleted.
  for (const std::wstring& name : entry_names(folder, shown)) {
    remove_entry(folder + L"\\" + name, shown + "\\" + narrow(name));
  }
}

void remove_entry(const std::wstring& path, const std::string& shown) {
  // Declared outside the inner scope because it picks the removal call after the handle has been
  // closed.
  DWORD attributes;
  {
    Handle entry = open_entry(path, shown);
    attributes = attributes_of(entry, shown);
    // A junction or folder link carries both bits, so it is not entered; RemoveDirectoryW below
    // then removes the link itself. A link to a file goes through DeleteFileW.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      remove_contents(path, shown);
    }
  }
  // Deleting by name never follows the last component: a link or junction
  // goes, its target stays.
  const BOOL ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str())
                                                          : ::DeleteFileW(path.c_str());
  if (!ok) utils::throw_winerror(::GetLastError(), shown);
}

}  // namespace

void create_private_directory(const std::string& path) {
  // Full control for SYSTEM, the Administrators group and the running user,
  // inherited by everything inside; the protected list takes nothing from
  // the parent.
  const std::wstring sddl =
      L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + current_user_sid() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    utils::throw_winerror(::GetLastError());
  }
  std::unique_ptr<void, LocalFreer> owned(descriptor);
  // Handing the descriptor to CreateDirectoryW sets the access list at creation, so the folder
  // never exists with inherited access. `attributes` only borrows the descriptor, which `owned`
  // keeps alive. An existing path makes the call fail, so a folder already there is not adopted.
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  if (!::CreateDirectoryW(wide(path).c_str(), &attributes)) {
    utils::throw_winerror(::GetLastError(), path);
  }
}

void remove_tree(const std::string& path) {
  const std::wstring folder = wide(path);
  {
    Handle top = open_entry(folder, path);
    const DWORD attributes = attributes_of(top, path);
    // A link inside the tree is removed as an entry, but a link as the top itself is refused, and
    // nothing has been deleted at that point.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      throw utils::OSError("Cannot call rmtree on a symbolic link");
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      utils::throw_winerror(ERROR_DIRECTORY, path);
    }
    remove_contents(folder, path);
  }
  if (!::RemoveDirectoryW(folder.c_str())) utils::throw_winerror(::GetLastError(), path);
}

std::string access_description(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status = ::GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                               nullptr, nullptr, &descriptor);
  // This call returns its error code directly, so GetLastError is not consulted.
  if (status != ERROR_SUCCESS) utils::throw_winerror(status, path);
  std::unique_ptr<void, LocalFreer> owned(descriptor);
  LPWSTR text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    utils::throw_winerror(::GetLastError(), path);
  }
  std::unique_ptr<void, LocalFreer> owned_text(text);
  return narrow(text);
}

// The alphabet must hold 1 to 256 characters: an empty one divides by zero, and with a longer one
// the limit is 0 and the loop never ends.
std::string random_characters(std::size_t count, std::string_view alphabet) {
  const auto n = static_cast<unsigned>(alphabet.size());
  // Bytes from the limit up are dropped to keep the characters equally likely. With 62 characters
  // 256 % 62 is 8, so the limit is 248; if 248 to 255 were kept, the first 8 characters would each
  // have five byte values instead of four.
  const unsigned limit = 256 - 256 % n;
  std::string out;
  while (out.size() < count) {
    unsigned char pool[64];
    if (::BCryptGenRandom(nullptr, pool, sizeof pool, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      throw utils::OSError("The system's random source failed");
    }
    for (unsigned char byte : pool) {
      // The pool is always filled whole, and the bytes left over are discarded.
      if (out.size() == count) break;
      if (byte < limit) out.push_back(alphabet[byte % n]);
    }
  }
  return out;
}

}  // namespace core::platform::private_folder
