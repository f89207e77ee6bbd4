#pragma once

// Windows process tokens: whose token a process runs with, and who owns the
// interactive shell window of this desktop. Outside Windows there are no such
// tokens (`supported` is false and the queries throw OSError).

#include <cstdint>
#include <optional>
#include <string>

namespace core::platform::process_identity {

struct TokenIdentity {
  std::string sid;      // ConvertSidToStringSidW of the token's user
  std::string profile;  // GetUserProfileDirectoryW, up to the first NUL
  std::optional<bool> elevated;  // none when the elevation query fails

  bool operator==(const TokenIdentity&) const = default;
};

bool supported();

// The token identity of this process. Throws OSError carrying the error code
// captured right after the failing call.
TokenIdentity own_identity();

// The id of the process owning the desktop's shell window; none when there is
// no shell window or its owner cannot be determined.
std::optional<std::uint32_t> shell_owner_process_id();

// The token identity of another process; none when the process cannot be
// opened for limited query; throws OSError when a token query fails.
std::optional<TokenIdentity> process_identity(std::uint32_t process_id);

// For tests: makes a new window of this process the desktop's shell window,
// creates `ready_path` once it is, and keeps the window until `release_path`
// exists (or a minute has passed). Returns false when no window can be made
// the shell window (no display, or a shell window exists already).
bool host_shell_window(const std::string& ready_path, const std::string& release_path);

}  // namespace core::platform::process_identity
