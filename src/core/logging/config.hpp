#pragma once

// Where the desktop application's log records go: a size-rotated UTF-8 file
// "app.log" in the per-user "logs" folder and, on request, standard error.
//
// Loading this code configures nothing and creates nothing; the preflight
// never calls `configure_logging`, so it writes no log file.
//
// `configure_logging` changes the process-wide root logger step by step;
// records that other threads log meanwhile go to whatever handlers the root
// holds at that moment. The file handler is safe for any number of threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/logging/facility.hpp"
#include "core/platform/file_stream.hpp"

namespace core::logging::config {

inline constexpr std::string_view DEFAULT_LOG_FILE_NAME = "app.log";

namespace detail {
inline constexpr std::int64_t DEFAULT_MAX_BYTES = 2000000;  // bytes, not 2 MiB
inline constexpr std::int64_t DEFAULT_BACKUP_COUNT = 5;
inline constexpr std::string_view LOG_FORMAT = "%(asctime)s %(levelname)s %(name)s: %(message)s";
inline constexpr std::string_view DATE_FORMAT = "%Y-%m-%d %H:%M:%S";
}  // namespace detail

// The folder "logs" in `base_dir`, else in the per-user data folder; created
// with its missing parents when absent. The file system's OSError when it
// cannot be created (nothing else changes).
std::string get_log_dir(const std::optional<std::string>& base_dir = std::nullopt);

struct LoggingOptions {
  int level = facility::INFO;
  std::optional<std::string> base_dir{};
  // Absent: on exactly when VXL_CONSOLE_LOG, lower-cased (not trimmed), is
  // "1", "true" or "yes".
  std::optional<bool> include_console{};
  std::string file_name = std::string(DEFAULT_LOG_FILE_NAME);
  std::int64_t max_bytes = detail::DEFAULT_MAX_BYTES;
  std::int64_t backup_count = detail::DEFAULT_BACKUP_COUNT;
};

// Configures the root logger: sets its level, removes and closes every
// handler it holds, attaches the rotating file handler (the file is created
// now) and, when the console is on, a standard-error handler, both with the
// record layout "%(asctime)s %(levelname)s %(name)s: %(message)s" and local
// dates "%Y-%m-%d %H:%M:%S". Returns the log file's path.
// A log folder that cannot be created throws and changes nothing; a file
// that cannot be opened throws after the level was set and the old handlers
// removed (the root then has no handler).
std::string configure_logging(const LoggingOptions& options = {});

// The log file writer. Each record is one line (with its error report, when
// any), UTF-8 with lone surrogates as U+FFFD, appended with one write; on
// Windows every "\n" is written as "\r\n". Before a record is written, a
// non-empty file whose size plus the record's bytes reach `max_bytes` is
// rotated: closed, name.(i) moved to name.(i+1) from backup_count-1 down to
// 1 (each replacing its target), the file moved to name.1, a new file
// opened. 0 (or less) in either setting never rotates; only regular files
// are rotated. A failed write or rotation is reported by the facility and
// the next record opens the file again.
class RotatingFileHandler : public facility::Handler {
 public:
  // Opens (creates) the file at once; the file system's OSError when it cannot.
  RotatingFileHandler(std::string path, std::int64_t max_bytes, std::int64_t backup_count);
  ~RotatingFileHandler() override;

  const std::string& path() const noexcept { return path_; }
  void close() noexcept override;

 protected:
  void emit(const facility::LogRecord& record) override;

 private:
  void open();
  void rotate();

  std::string path_;
  std::int64_t max_bytes_;
  std::int64_t backup_count_;
  std::optional<platform::file_stream::FileAppender> file_;
  std::uint64_t size_ = 0;
  bool closed_ = false;
};

}  // namespace core::logging::config
