#pragma once

// Crash reports: when an error escapes the thread that installed the
// reporter, "last_crash.txt" (the error's report) and
// "last_crash_context.json" (its CrashContext) are written to the logs
// folder, the crash is logged on "vxl.crash", and the process ends with
// status 1.
//
// Loading this code installs nothing; the preflight never installs it. The
// hook is a std::terminate handler, installed only by
// `install_crash_reporter`, replacing (never chaining) whatever handler was
// there; it acts only for the thread that installed it (others end as the
// runtime's own handler ends them). An `Interrupted` escaping takes the
// default path instead: "KeyboardInterrupt" on standard error, the
// interrupted status (interrupt_exit_status()), no file and no record.
//
// Both files are UTF-8 with single line feeds on every platform, overwritten
// by each crash. The report is the error's cause chain oldest first, each
// "Type: message" (C++ errors carry no call stack), as
// facility::format_exception writes it. The context file is Python's
// json.dump(indent=2, sort_keys=True, ensure_ascii=False) of the record's
// eight fields, then a line feed.

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "core/logging/crash_context.hpp"

namespace core::logging::crash_reporter {

using crash_context::CrashContext;

namespace detail {

// "YYYY-MM-DDTHH:MM:SS.ffffffZ" in UTC; without the point and digits when
// the microseconds are zero.
std::string timestamp_utc(std::chrono::system_clock::time_point when);

// The record for `error` now: its type name and message, and the runtime
// information's "runtime_version" and "platform" ("unknown" when missing)
// and "app_version" (absent when missing). The system's OSError when the
// runtime information cannot be collected.
CrashContext build_crash_context(const std::exception_ptr& error);

// Writes "last_crash_context.json" for `context` into the logs folder of
// `base_dir` (created when missing) and returns its path; the file system's
// OSError when it cannot.
std::string write_crash_context_artifact(const CrashContext& context,
                                         const std::optional<std::string>& base_dir = std::nullopt);

// What the installed hook does for an error, minus ending the process:
// false for an interruption (nothing written), true otherwise.
bool handle_exception(const std::exception_ptr& error, const std::optional<std::string>& base_dir);

}  // namespace detail

// Writes "last_crash.txt" (failures pass to the caller, and the context file
// is then not written), then the context file in a guarded step: a failure
// there is logged on "vxl.crash" at WARNING as "Failed to write crash context
// artifact." with its report, and not passed on. Returns the path of
// "last_crash.txt".
std::string write_crash_artifact(const std::exception_ptr& error,
                                 const std::optional<std::string>& base_dir = std::nullopt);

// Makes the crash hook, bound to `base_dir`, the std::terminate handler of
// the process, for errors escaping the calling thread; a second call
// replaces the first hook (and its thread and folder).
void install_crash_reporter(const std::optional<std::string>& base_dir = std::nullopt);

}  // namespace core::logging::crash_reporter
