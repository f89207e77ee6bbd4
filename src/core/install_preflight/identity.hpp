#pragma once

// Which Windows user started the installation: the user of this process's
// own token, accepted only when it is also the owner of the interactive shell
// window of this desktop. Environment variables are never consulted.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/install_preflight/contracts.hpp"
#include "core/platform/process_identity.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::identity {

using utils::RuntimeError;
// The initiating user could not be established.
VXL_DEFINE_ERROR(IdentityError, RuntimeError);

using contracts::UserIdentity;
using IdentityResolver = std::function<UserIdentity()>;

// What the resolver asks of the system; the platform's process tokens unless
// replaced (tests).
struct IdentitySystem {
  std::function<platform::process_identity::TokenIdentity()> own_identity;
  std::function<std::optional<std::uint32_t>()> shell_owner_process_id;
  std::function<std::optional<platform::process_identity::TokenIdentity>(std::uint32_t)> process_identity;
};

// The default identity resolver. Outside Windows it refuses with
// IdentityError "The initiating Windows user can only be resolved on Windows."
UserIdentity resolve_initiating_user();
// The same procedure over the given system.
UserIdentity resolve_initiating_user(const IdentitySystem& system);

}  // namespace core::install_preflight::identity
