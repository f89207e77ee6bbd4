/*
 * Turns an error that reaches std::terminate on the installing thread into a text report, a JSON
 * context file and a log record, then ends the process. Installing fills one mutex-guarded state
 * object and registers the hook; the hook copies that state, decides whether the crash is its own
 * and hands the error down to the writers. The text report is written before the context file and
 * the log record, so a failure in a later step cannot cost the report. When the report itself
 * cannot be written, its text goes to standard error.
 */
#include "core/logging/crash_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/logging/config.hpp"
#include "core/logging/facility.hpp"
#include "core/logging/runtime_info.hpp"
#include "core/platform/console.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"

namespace core::logging::crash_reporter {

namespace fs = platform::fs;
namespace value = utils::value;

namespace {

facility::Logger& crash_logger() { return facility::get("vxl.crash"); }

// Appends the last two decimal digits of `v`: 7 gives "07", while 123 would give "23".
void append2(std::string& out, unsigned v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// The type name and message of the outermost error.
std::pair<std::string, std::string> type_and_message(const std::exception_ptr& error) {
  // The type behind an exception_ptr is found by rethrowing it. `error` must not be null, since
  // rethrowing a null pointer is undefined; `crash_hook` checks this before it passes an error on.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return {utils::type_name_of(e), utils::str_of(e)};
  } catch (const platform::Interrupted&) {
    return {"KeyboardInterrupt", ""};
  } catch (...) {
    return {"RuntimeError", ""};
  }
}

bool is_interruption(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::Interrupted&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The file's text as UTF-8: a lone surrogate becomes U+FFFD.
void write_text_file(const std::string& path, const std::string& text) {
  fs::write_file(path, facility::detail::replace_surrogates(text, false));
}

// Shared by the installer and the hook, under `mutex`. `runtime_handler` is the handler found by
// the first install, kept for crashes that the hook does not take.
struct Installed {
  std::mutex mutex;
  bool active = false;
  std::thread::id thread;
  std::optional<std::string> base_dir;
  std::terminate_handler runtime_handler = nullptr;
};

Installed& installed() {
  static Installed* state = new Installed;  // never destroyed: the hook may run at the very end
  return *state;
}

// std::_Exit runs no atexit functions and no static destructors, so the stdio buffers are flushed
// by hand first.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void crash_hook() {
  Installed& state = installed();
  std::optional<std::string> base_dir;
  std::terminate_handler runtime_handler;
  bool ours;
  {
    // The state is copied and the lock released before any file is written or another handler is
    // called.
    std::lock_guard guard(state.mutex);
    ours = state.active && state.thread == std::this_thread::get_id();
    base_dir = state.base_dir;
    runtime_handler = state.runtime_handler;
  }
  // Null when std::terminate was reached without an exception, for example by destroying a
  // joinable std::thread; there is then nothing to report.
  const std::exception_ptr error = std::current_exception();
  if (!ours || !error) {
    if (runtime_handler != nullptr) runtime_handler();
    // Reached when no earlier handler was stored, or if that handler returns; a terminate handler
    // must not return.
    std::abort();
  }
  if (!detail::handle_exception(error, base_dir)) {
    try {
      platform::write_stderr(platform::to_text_mode("KeyboardInterrupt\n"));
    } catch (...) {
    }
    end_process(platform::interrupt_exit_status());
  }
  end_process(1);
}

}  // namespace

namespace detail {

std::string timestamp_utc(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto micros = time_point_cast<microseconds>(when);
  // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one
  // microsecond before the epoch becomes 1969-12-31 at 23:59:59.999999.
  const auto day = floor<days>(micros);
  const year_month_day ymd{day};
  const hh_mm_ss hms{micros - day};
  std::string out;
  const int year = static_cast<int>(ymd.year());
  out += std::to_string(year / 1000 % 10) + std::to_string(year / 100 % 10) + std::to_string(year / 10 % 10) +
         std::to_string(year % 10);
  out.push_back('-');
  append2(out, static_cast<unsigned>(ymd.month()));
  out.push_back('-');
  append2(out, static_cast<unsigned>(ymd.day()));
  out.push_back('T');
  append2(out, static_cast<unsigned>(hms.hours().count()));
  out.push_back(':');
  append2(out, static_cast<unsigned>(hms.minutes().count()));
  out.push_back(':');
  append2(out, static_cast<unsigned>(hms.seconds().count()));
  const auto fraction = static_cast<unsigned>(hms.subseconds().count());
  if (fraction != 0) {
    char digits[16];
    // Zero padding keeps the place value: 4512 microseconds become ".004512". The modulo bounds
    // the text to seven characters.
    std::snprintf(digits, sizeof digits, ".%06u", fraction % 1000000u);
    out += digits;
  }
  out.push_back('Z');
  return out;
}

CrashContext build_crash_context(const std::exception_ptr& error) {
  const runtime_info::RuntimeInfo info = runtime_info::collect_runtime_info();
  // Returns a copy of the first value stored under `key`, or nothing, so that each caller picks
  // its own fallback.
  const auto find = [&](std::string_view key) -> std::optional<std::string> {
    for (const auto& [k, v] : info) {
      if (k == key) return v;
    }
    return std::nullopt;
  };
  auto [type, message] = type_and_message(error);
  CrashContext context;
  context.context_schema_version = 1;
  context.timestamp_utc = timestamp_utc(std::chrono::system_clock::now());
  context.exception_type = std::move(type);
  context.exception_message = std::move(message);
  context.runtime_version = find("runtime_version").value_or("unknown");
  context.platform = find("platform").value_or("unknown");
  context.app_version = find("app_version");
  context.app_build = std::nullopt;
  return context;
}

std::string write_crash_context_artifact(const CrashContext& context, const std::optional<std::string>& base_dir) {
  const std::string target = fs::join(config::get_log_dir(base_dir), "last_crash_context.json");
  // An absent option becomes an empty Value, so its key stays in the file and the set of keys does
  // not vary.
  const auto optional_text = [](const std::optional<std::string>& v) { return v ? value::Value(*v) : value::Value(); };
  value::Dict fields{
      {"context_schema_version", context.context_schema_version},
      {"timestamp_utc", context.timestamp_utc},
      {"exception_type", context.exception_type},
      {"exception_message", context.exception_message},
      {"runtime_version", context.runtime_version},
      {"platform", context.platform},
      {"app_version", optional_text(context.app_version)},
      {"app_build", optional_text(context.app_build)},
  };
  // Sorting makes the file independent of the order above: "app_build" comes first and
  // "timestamp_utc" last.
  const std::string text = utils::pyjson::dumps(
      value::Value::dict(std::move(fields)),
      {.indent = utils::pyjson::indent_spaces(2), .sort_keys = true, .ensure_ascii = false});
  write_text_file(target, text + "\n");
  return target;
}

bool handle_exception(const std::exception_ptr& error, const std::optional<std::string>& base_dir) {
  if (is_interruption(error)) return false;
  try {
    // The record names the file, so it is logged after the file exists; if writing throws, the
    // record is skipped and the catch block takes over.
    const std::string path = write_crash_artifact(error, base_dir);
    crash_logger().error("Unhandled exception captured. crash_file=" + path, error);
  } catch (...) {
    // The hook itself failed: the error's report on standard error is all
    // that is left.
    try {
      platform::write_stderr(platform::to_text_mode(
          facility::detail::replace_surrogates(facility::format_exception(error), true)));
    } catch (...) {
    }
  }
  return true;
}

}  // namespace detail

std::string write_crash_artifact(const std::exception_ptr& error, const std::optional<std::string>& base_dir) {
  const std::string target = fs::join(config::get_log_dir(base_dir), "last_crash.txt");
  // Not guarded, unlike the context step below: without this report there is no path worth
  // returning.
  write_text_file(target, facility::format_exception(error));
  try {
    detail::write_crash_context_artifact(detail::build_crash_context(error), base_dir);
  } catch (...) {
    // Inside this catch block std::current_exception() is the failure of the context step, not the
    // crash in `error`.
    crash_logger().warning("Failed to write crash context artifact.", std::current_exception());
  }
  return target;
}

void install_crash_reporter(const std::optional<std::string>& base_dir) {
  Installed& state = installed();
  // Held until every field is set, so a hook that starts on another thread meanwhile waits for
  // complete state.
  std::lock_guard guard(state.mutex);
  const std::terminate_handler previous = std::set_terminate(crash_hook);
  // On a repeated install `previous` is normally `crash_hook` itself. Storing it would make the
  // hook call itself for crashes of other threads, so the first handler is kept.
  if (!state.active) state.runtime_handler = previous;
  state.active = true;
  state.thread = std::this_thread::get_id();
  state.base_dir = base_dir;
}

}  // namespace core::logging::crash_reporter
