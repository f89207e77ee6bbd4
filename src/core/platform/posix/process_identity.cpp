/*
 * Answers for a platform without process tokens: identity queries throw ENOSYS, while the shell
 * window queries report none or false, so callers should ask supported first.
 */
#include "core/platform/process_identity.hpp"

#include <cerrno>

#include "core/utils/errors.hpp"

namespace core::platform::process_identity {

bool supported() { return false; }

TokenIdentity own_identity() { utils::throw_errno(ENOSYS); }

std::optional<std::uint32_t> shell_owner_process_id() { return std::nullopt; }

std::optional<TokenIdentity> process_identity(std::uint32_t) { utils::throw_errno(ENOSYS); }

bool host_shell_window(const std::string&, const std::string&) { return false; }

}  // namespace core::platform::process_identity
