/*
 * Describes the running Windows as text: the version numbers come from ntdll, the release name is
 * looked up from them, and both are joined with the service pack into one platform string.
 */
#include "core/platform/system_info.hpp"

#include <windows.h>

#include "core/utils/errors.hpp"

namespace core::platform {

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);

// The client release names of Python's platform.win32_ver.
std::string release_name(DWORD major, DWORD minor) {
  struct Name {
    DWORD major, minor;
    const char* name;
  };
  static constexpr Name kNames[] = {{5, 0, "2000"}, {5, 1, "XP"}, {5, 2, "2003Server"}, {6, 0, "Vista"},
                                    {6, 1, "7"},    {6, 2, "8"},  {6, 3, "8.1"},        {10, 0, "10"}};
  for (const Name& n : kNames) {
    if (n.major == major && n.minor == minor) return n.name;
  }
  // A pair outside the table reads as its numbers, so 10 and 1 give "10.1".
  return std::to_string(major) + "." + std::to_string(minor);
}

std::string machine_name() {
  SYSTEM_INFO si{};
  // A 32-bit process on x64 Windows gets AMD64 here, where GetSystemInfo would report x86.
  GetNativeSystemInfo(&si);
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "AMD64";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    default: return "";
  }
}

}  // namespace

SystemInfo system_info() {
  RTL_OSVERSIONINFOEXW v{};
  // Must be set before the call: the size tells RtlGetVersion that the longer structure, with the
  // service pack fields, is there to fill.
  v.dwOSVersionInfoSize = sizeof v;
  // RtlGetVersion is used because GetVersionEx answers according to the application's manifest.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  if (get == nullptr) utils::throw_winerror(GetLastError());
  if (get(reinterpret_cast<PRTL_OSVERSIONINFOW>(&v)) != 0) utils::throw_winerror(ERROR_NOT_SUPPORTED);
  SystemInfo info;
  info.system = "Windows";
  info.release = release_name(v.dwMajorVersion, v.dwMinorVersion);
  info.version = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
                 std::to_string(v.dwBuildNumber);
  info.machine = machine_name();
  // For example "Windows-10-10.0.19045-SP0".
  info.platform = info.system + "-" + info.release + "-" + info.version + "-SP" + std::to_string(v.wServicePackMajor);
  return info;
}

}  // namespace core::platform
