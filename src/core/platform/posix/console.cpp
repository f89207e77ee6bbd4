#include "core/platform/console.hpp"

namespace core::platform {

void set_stdout_binary() {}

}  // namespace core::platform
