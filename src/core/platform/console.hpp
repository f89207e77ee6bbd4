#pragma once

namespace core::platform {

// Standard output without line-end translation (Windows); nothing elsewhere.
void set_stdout_binary();

}  // namespace core::platform
