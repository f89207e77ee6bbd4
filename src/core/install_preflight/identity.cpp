/*
 * Establishes the initiating user by comparing two process tokens, this process's own and that of
 * the interactive shell's owner. The overload without arguments checks the platform and supplies
 * the real queries; the other runs the comparison and turns system errors into IdentityError.
 */
#include "core/install_preflight/identity.hpp"

namespace core::install_preflight::identity {

namespace pi = core::platform::process_identity;

UserIdentity resolve_initiating_user() {
  if (!pi::supported()) {
    throw IdentityError("The initiating Windows user can only be resolved on Windows.");
  }
  return resolve_initiating_user(
      IdentitySystem{pi::own_identity, pi::shell_owner_process_id, pi::process_identity});
}

// The queries run in order because the shell's process id is needed to read its identity. Either
// one coming back empty ends in IdentityError.
UserIdentity resolve_initiating_user(const IdentitySystem& system) {
  pi::TokenIdentity own;
  pi::TokenIdentity shell;
  try {
    own = system.own_identity();
    const std::optional<std::uint32_t> shell_process = system.shell_owner_process_id();
    if (!shell_process) throw IdentityError("No interactive shell found for this session.");
    std::optional<pi::TokenIdentity> shell_identity = system.process_identity(*shell_process);
    if (!shell_identity) throw IdentityError("Cannot inspect the interactive shell identity.");
    shell = std::move(*shell_identity);
  } catch (const utils::OSError& e) {
    IdentityError error("Windows identity query failed: " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  // Compared exactly: no case folding, trimming or path normalisation.
  if (own.sid != shell.sid || own.profile != shell.profile) {
    throw IdentityError(
        "Checker token differs from the interactive shell user; it must run as the initiating "
        "(pre-elevation) user.");
  }
  // Elevation is not compared, so an elevated checker under the same user is accepted and reported
  // as elevated.
  return UserIdentity{own.sid, own.profile, own.elevated};
}

}  // namespace core::install_preflight::identity
