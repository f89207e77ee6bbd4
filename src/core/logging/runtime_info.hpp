#pragma once

// A fixed description of the running program and its platform, and its
// one-line form for logs. No state; safe on any thread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core::logging::runtime_info {

// Text keys to text values, in order.
using RuntimeInfo = std::vector<std::pair<std::string, std::string>>;

// Exactly these seven entries, in this order: "app_name" ("Vexlo"),
// "app_version" (the release version, "2.1.0"), "runtime_version" (the
// version of the compiler's runtime the program was built with, GCC's
// "major.minor.patchlevel"), then from the operating system "platform"
// ("Windows-10-10.0.19045-SP0"), "system" ("Windows"), "release" ("10") and
// "machine" ("AMD64"). The system's OSError when it cannot be asked.
RuntimeInfo collect_runtime_info();

// The entries sorted by key (code point order), each "key=value", joined by
// " | ", nothing quoted. An absent or empty mapping stands for
// collect_runtime_info().
std::string format_runtime_info(const std::optional<RuntimeInfo>& runtime_info = std::nullopt);

}  // namespace core::logging::runtime_info
