/*
 * Reads the system's names through uname and joins them into one platform string,
 * system-release-machine.
 */
#include "core/platform/system_info.hpp"

#include <sys/utsname.h>

#include <cerrno>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

#include "core/utils/errors.hpp"

namespace core::platform {

SystemInfo system_info() {
  struct utsname names {};
  if (::uname(&names) != 0) utils::throw_errno(errno);
  SystemInfo info{names.sysname, names.release, names.version, names.machine, {}};
  info.platform = info.system + "-" + info.release + "-" + info.machine;
#if defined(__GLIBC__)
  // Asks the library loaded at run time, which may be newer than the one built against.
  info.platform += std::string("-with-glibc") + ::gnu_get_libc_version();
#endif
  return info;
}

}  // namespace core::platform
