/*
 * Finds out which user a process runs as, and can host a window that acts as the desktop's shell
 * window. identity_of does the shared work, reading the SID, profile folder and elevation from the
 * process's token. The id from shell_owner_process_id can be passed to process_identity to learn
 * the shell's user. No shell window, or a process that cannot be opened, gives an empty result,
 * while a failure to read the token's user or profile is thrown.
 */
#include "core/platform/process_identity.hpp"

#include <windows.h>
#include <sddl.h>
#include <userenv.h>

#include <chrono>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

// Not declared by every SDK's headers; exported by user32.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND window);

namespace core::platform::process_identity {

namespace {

constexpr DWORD kProfileBufferLength = 32768;

// The error of the call that just failed, taken before anything else runs.
[[noreturn]] void fail_with_last_error() {
  const DWORD code = GetLastError();
  utils::throw_winerror(code);
}

std::string narrow(const wchar_t* text) {
  return utils::from_utf16(reinterpret_cast<const char16_t*>(text));
}

// The destructor closes without a check, so it must be given only a handle that was opened
// successfully.
class TokenHandle {
 public:
  explicit TokenHandle(HANDLE h) : h_(h) {}
  ~TokenHandle() { CloseHandle(h_); }
  TokenHandle(const TokenHandle&) = delete;
  TokenHandle& operator=(const TokenHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

TokenIdentity identity_of(HANDLE process) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) fail_with_last_error();
  const TokenHandle token(raw);

  DWORD length = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &length);  // sizing only
  std::vector<BYTE> buffer(length, 0);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.empty() ? nullptr : buffer.data(), length,
                           &length)) {
    fail_with_last_error();
  }
  // The SID lies inside `buffer`, so the buffer must outlive the conversion below.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;

  TokenIdentity out;
  LPWSTR sid_text = nullptr;
  if (!ConvertSidToStringSidW(sid, &sid_text)) fail_with_last_error();
  // narrow may throw, and the system's string has no owner object, so it is freed on both ways
  // out.
  try {
    out.sid = narrow(sid_text);
  } catch (...) {
    LocalFree(sid_text);
    throw;
  }
  LocalFree(sid_text);

  std::vector<wchar_t> profile(kProfileBufferLength, L'\0');
  // Counted in characters, not bytes, and used by the call for both the capacity and the resulting
  // length.
  DWORD profile_length = kProfileBufferLength;
  if (!GetUserProfileDirectoryW(token.get(), profile.data(), &profile_length)) fail_with_last_error();
  profile.back() = L'\0';
  out.profile = narrow(profile.data());

  TOKEN_ELEVATION elevation{};
  DWORD elevation_length = 0;
  // A failed elevation query is not an error: `elevated` then keeps the value TokenIdentity gave
  // it.
  if (GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &elevation_length)) {
    out.elevated = elevation.TokenIsElevated != 0;
  }
  return out;
}

LRESULT CALLBACK shell_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

bool supported() { return true; }

TokenIdentity own_identity() { return identity_of(GetCurrentProcess()); }

std::optional<std::uint32_t> shell_owner_process_id() {
  HWND shell = GetShellWindow();
  if (shell == nullptr) return std::nullopt;
  DWORD process_id = 0;
  // The return value is the thread's id, 0 on failure; the process id comes through the pointer.
  if (GetWindowThreadProcessId(shell, &process_id) == 0) return std::nullopt;
  return process_id;
}

std::optional<TokenIdentity> process_identity(std::uint32_t process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return std::nullopt;
  // Closes the process handle after identity_of is done, also when it throws.
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{process};
  return identity_of(process);
}

// Returns false if the window cannot become the shell window. Otherwise it creates ready_path as a
// signal and serves messages until release_path exists or a minute has passed; both endings return
// true.
bool host_shell_window(const std::string& ready_path, const std::string& release_path) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = shell_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VxlTestShell";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"shell", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                wc.hInstance, nullptr);
  if (window == nullptr) return false;
  if (!SetShellWindow(window) || GetShellWindow() != window) {
    DestroyWindow(window);
    return false;
  }
  fs::write_file(ready_path, "");
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until && !fs::lstat_if_exists(release_path)) {
    MSG msg;
    // PeekMessageW does not wait, so the loop gets back to its deadline and the release file about
    // every 20 ms.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
  DestroyWindow(window);
  return true;
}

}  // namespace core::platform::process_identity
