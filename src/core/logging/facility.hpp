#pragma once

// The process-wide logging facility: named loggers in a dot-separated
// hierarchy under the root logger, levels, records and the handlers that
// write them.
//
// Guarantees, for any number of threads at once without outside locking:
// - `get` returns the same logger for the same name for the life of the
//   process (loggers are never destroyed, so references stay valid, also
//   during the end of the process).
// - A logger without a level of its own takes the nearest ancestor's; the
//   root starts at WARNING.
// - A record passes every handler of its logger and of each ancestor up to
//   the root whose level it reaches. With no handler anywhere on its way, a
//   record of WARNING or above is written, message only, to standard error
//   (the last resort).
// - A logging call never throws: a handler's failure is reported on standard
//   error as "--- Logging error ---" with the error and the message, and the
//   record is dropped for that handler.
// - A handler is called under its own lock, so `emit` never runs twice at
//   once on one handler. Handlers attached or removed while other threads
//   log affect the records that start after the change.
//
// Messages are given already formatted; an attached error's report follows
// the formatted message after a line feed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core::logging::facility {

// Level numbers.
inline constexpr int NOTSET = 0;
inline constexpr int DEBUG = 10;
inline constexpr int INFO = 20;
inline constexpr int WARNING = 30;
inline constexpr int ERROR = 40;
inline constexpr int CRITICAL = 50;

// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL", "NOTSET", else "Level <n>".
std::string level_name(int level);

struct LogRecord {
  std::string name;        // the logger's full name ("vxl.core.database")
  int level = NOTSET;
  std::string message;     // the message as given
  std::chrono::system_clock::time_point created;
  std::exception_ptr error;  // the attached error, when any
};

// The report of an error that carries no call stack, as Python prints one
// without a traceback: the chain of causes oldest first, each "Type: message"
// ("Type" alone when the message is empty), joined by a blank line, the
// sentence "The above exception was the direct cause of the following
// exception:" and a blank line; a final line feed. `Interrupted` is
// "KeyboardInterrupt", other non-standard exceptions "RuntimeError". Never
// throws but std::bad_alloc.
std::string format_exception(const std::exception_ptr& error);

// A record layout in the %-style of Python's logging: %(asctime)s,
// %(levelname)s, %(levelno)s, %(name)s, %(message)s and "%%"; the time in
// local time by `date_format` (strftime directives, whole seconds). An
// attached error's report, without its final line feed, follows after a line
// feed. Immutable once built; safe to share between handlers and threads.
class Formatter {
 public:
  // The default layout "%(message)s".
  Formatter();
  // Throws ValueError for a "%(" without a known field name and ")s".
  explicit Formatter(std::string_view format, std::string date_format = "%Y-%m-%d %H:%M:%S");
  ~Formatter();
  Formatter(const Formatter&);
  Formatter& operator=(const Formatter&);

  std::string format(const LogRecord& record) const;
  // The record's time by the date format.
  std::string format_time(std::chrono::system_clock::time_point when) const;

 private:
  struct Piece;
  std::vector<Piece> pieces_;
  std::string date_format_;
  bool uses_time_ = false;
};

// A destination of records. Subclasses implement `emit`; `handle` filters by
// the handler's level, locks, and turns a failure into the logging-error
// report.
class Handler {
 public:
  Handler();
  virtual ~Handler();
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  void set_level(int level) noexcept { level_.store(level, std::memory_order_relaxed); }
  int level() const noexcept { return level_.load(std::memory_order_relaxed); }
  // The formatter used by `format`; the default layout when none is set.
  void set_formatter(std::shared_ptr<const Formatter> formatter);
  std::shared_ptr<const Formatter> formatter() const;

  // Passes the record to `emit` when it reaches the handler's level. Never throws.
  void handle(const LogRecord& record) noexcept;
  // Releases what the handler holds (files); later records are dropped or
  // reopen it, as the handler defines. Never throws.
  virtual void close() noexcept {}

  // The record formatted by this handler's formatter.
  std::string format(const LogRecord& record) const;

 protected:
  // Writes one record; may throw (the failure is reported by `handle`).
  // Called under the handler's lock.
  virtual void emit(const LogRecord& record) = 0;
  // The lock that `handle` holds around `emit`, for `close` and the like.
  std::mutex& lock() const noexcept { return mutex_; }

 private:
  std::atomic<int> level_{NOTSET};
  mutable std::mutex mutex_;
  mutable std::mutex formatter_mutex_;
  std::shared_ptr<const Formatter> formatter_;
};

// Writes each record with a line feed to standard error, in the platform's
// text mode (CR LF on Windows); a lone surrogate is written as a "\udXXX"
// escape, as Python's standard error does.
class StderrHandler : public Handler {
 protected:
  void emit(const LogRecord& record) override;
};

class Logger {
 public:
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  const std::string& name() const noexcept { return name_; }
  // The level of this logger; NOTSET (0) takes the nearest ancestor's.
  void set_level(int level) noexcept;
  int level() const noexcept { return level_.load(std::memory_order_relaxed); }
  // The level in force: this logger's, else the nearest ancestor's, else NOTSET.
  int effective_level() const noexcept;
  bool is_enabled_for(int level) const noexcept { return level >= effective_level(); }
  // The nearest existing ancestor; nullptr for the root.
  Logger* parent() const noexcept { return parent_.load(std::memory_order_acquire); }

  void add_handler(std::shared_ptr<Handler> handler);
  // Takes a handler off without closing it; false when it was not attached.
  bool remove_handler(const Handler* handler);
  std::vector<std::shared_ptr<Handler>> handlers() const;

  // Logs `message` at `level` with an optional attached error. Never throws.
  void log(int level, std::string_view message, std::exception_ptr error = nullptr) noexcept;
  void debug(std::string_view message, std::exception_ptr error = nullptr) noexcept {
    log(DEBUG, message, std::move(error));
  }
  void info(std::string_view message, std::exception_ptr error = nullptr) noexcept {
    log(INFO, message, std::move(error));
  }
  void warning(std::string_view message, std::exception_ptr error = nullptr) noexcept {
    log(WARNING, message, std::move(error));
  }
  void error(std::string_view message, std::exception_ptr error = nullptr) noexcept {
    log(ERROR, message, std::move(error));
  }
  void critical(std::string_view message, std::exception_ptr error = nullptr) noexcept {
    log(CRITICAL, message, std::move(error));
  }
  // ERROR with the error being handled (std::current_exception()) attached;
  // call it inside a catch block.
  void exception(std::string_view message) noexcept;

 private:
  friend struct Registry;
  Logger(std::string name, Logger* parent, int level);
  void call_handlers(const LogRecord& record) const noexcept;

  std::string name_;
  std::atomic<Logger*> parent_;
  std::atomic<int> level_;
  mutable std::mutex handlers_mutex_;
  std::shared_ptr<const std::vector<std::shared_ptr<Handler>>> handlers_;
};

// The logger of a full name ("vxl.core.database"); the empty name is the
// root logger, whose name is "root". A new logger has no level and no handler.
Logger& get(std::string_view name);
Logger& root();

namespace detail {
// The text with each lone surrogate (and each byte that is no UTF-8) written
// as "\udXXX" (`backslash`) or as U+FFFD, so that the result is UTF-8.
std::string replace_surrogates(std::string_view text, bool backslash);
}  // namespace detail

}  // namespace core::logging::facility
