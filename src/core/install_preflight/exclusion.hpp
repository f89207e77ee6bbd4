#pragma once

// The desktop application's instance lock: while the application runs with
// its databases open it holds a byte-range lock on byte 0 of its lock file in
// the per-user data folder. The preflight takes the same lock for its
// inspection window, never creating the file and never writing to it.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/platform/file_lock.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::exclusion {

inline constexpr std::string_view LOCK_FILENAME = "vexlo.lock";

// The initiating user's desktop application holds its instance lock. The
// message is the text of the failed lock attempt's error, which is its cause.
using utils::RuntimeError;
VXL_DEFINE_ERROR(ApplicationRunningError, RuntimeError);

struct ExclusionState {
  std::string lock_path;  // as the caller passed it
  bool lock_held = false; // false: the lock file does not exist

  bool operator==(const ExclusionState&) const = default;
};

// The entered window. Entering throws ApplicationRunningError when the lock is
// held elsewhere (the file is closed first) and the system's own error when
// the file exists but cannot be opened. `release` leaves it: unlocks, closes
// (also when unlocking failed) and throws the first error of the two; the
// destructor releases quietly when `release` was not called.
class InitiatingUserExclusion {
 public:
  explicit InitiatingUserExclusion(std::string lock_path);
  ~InitiatingUserExclusion();
  InitiatingUserExclusion(const InitiatingUserExclusion&) = delete;
  InitiatingUserExclusion& operator=(const InitiatingUserExclusion&) = delete;

  const ExclusionState& state() const { return state_; }
  void release();

 private:
  ExclusionState state_;
  std::optional<platform::LockableFile> file_;
};

// Runs `body(state)` inside the window. An error of the body leaves after the
// lock is released and the file closed; an error of releasing takes its place.
template <typename Body>
auto initiating_user_exclusion(std::string lock_path, Body&& body) {
  InitiatingUserExclusion window(std::move(lock_path));
  std::exception_ptr failure;
  if constexpr (std::is_void_v<decltype(body(window.state()))>) {
    try {
      body(window.state());
    } catch (...) {
      failure = std::current_exception();
    }
    window.release();
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<decltype(body(window.state()))> result;
    try {
      result.emplace(body(window.state()));
    } catch (...) {
      failure = std::current_exception();
    }
    window.release();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

}  // namespace core::install_preflight::exclusion
