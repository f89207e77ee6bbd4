#include "core/platform/console.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace core::platform {

void set_stdout_binary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace core::platform
