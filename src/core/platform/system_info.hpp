#pragma once

// The operating system's identification, the way Python's platform module
// reports it. Safe on any thread; the system is asked on every call.

#include <string>

namespace core::platform {

struct SystemInfo {
  std::string system;    // "Windows", "Linux"
  std::string release;   // "10"; the kernel release elsewhere
  std::string version;   // "10.0.19045"; the kernel's version text elsewhere
  std::string machine;   // "AMD64", "x86_64"
  // One line: "Windows-10-10.0.19045-SP0"; "Linux-6.1.0-18-amd64-x86_64-with-glibc2.36".
  std::string platform;
};

// Windows: RtlGetVersion (the true version, whatever the compatibility
// settings) and the native processor architecture; elsewhere uname. Throws
// OSError when the system cannot be asked.
SystemInfo system_info();

}  // namespace core::platform
