/*
 * Carries a message from a named logger to the handlers above it and turns it into text.
 * `Logger::log` tests the effective level, builds one record and walks the parent links up to the
 * root, offering the record to the handlers attached on the way; each handler filters again, locks
 * itself and formats. Loggers live in one registry that is never destroyed, and creating a logger
 * may relink existing descendants. Handler lists are replaced rather than edited, so a walk in
 * progress keeps a consistent list while another thread attaches or removes handlers.
 */
#include "core/logging/facility.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_set>

#include "core/platform/console.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/local_time.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::logging::facility {

std::string level_name(int level) {
  switch (level) {
    case CRITICAL: return "CRITICAL";
    case ERROR: return "ERROR";
    case WARNING: return "WARNING";
    case INFO: return "INFO";
    case DEBUG: return "DEBUG";
    case NOTSET: return "NOTSET";
    default: return "Level " + std::to_string(level);
  }
}

// ---------------------------------------------------------------------------
// Error reports.

namespace {

// Starts with a single line feed because the report before it already ends in one; together they
// make the blank line.
constexpr std::string_view kCauseSeparator =
    "\nThe above exception was the direct cause of the following exception:\n\n";

// One error's line and its cause.
struct Described {
  // `identity` is the address of the caught error object, used to notice a repeat; it stays null
  // for errors outside the standard hierarchy, which have no cause here either.
  std::string line;
  std::exception_ptr cause;
  const void* identity = nullptr;
};

// Rethrows `error`, which must not be null, to find its type. The utils::Error branch alone
// supplies a cause, so a chain ends at the first error of another kind.
Described describe_one(const std::exception_ptr& error) {
  Described out;
  const auto line = [](std::string type, const std::string& message) {
    return message.empty() ? type + "\n" : type + ": " + message + "\n";
  };
  try {
    std::rethrow_exception(error);
  } catch (const utils::Error& e) {
    out.line = line(e.type_name(), utils::str_of(e));
    out.cause = e.cause();
    out.identity = &e;
  } catch (const std::exception& e) {
    out.line = line(utils::type_name_of(e), utils::str_of(e));
    out.identity = &e;
  } catch (const platform::Interrupted&) {
    out.line = "KeyboardInterrupt\n";
  } catch (...) {
    out.line = "RuntimeError\n";
  }
  return out;
}

}  // namespace

// Follows the causes from the newest error to the oldest, then joins the lines in reverse. A
// RuntimeError "b" caused by a ValueError "a" gives "ValueError: a", the separator, then
// "RuntimeError: b".
std::string format_exception(const std::exception_ptr& error) {
  if (!error) return "NoneType: None\n";
  std::vector<std::string> lines;  // newest first
  std::unordered_set<const void*> seen;
  std::exception_ptr current = error;
  while (current) {
    Described d = describe_one(current);
    // An error object already listed ends the walk, so it is not reported twice.
    if (d.identity != nullptr && !seen.insert(d.identity).second) break;
    lines.push_back(std::move(d.line));
    current = d.cause;
  }
  std::string out;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it != lines.rbegin()) out += kCauseSeparator;
    out += *it;
  }
  return out;
}

namespace detail {

std::string replace_surrogates(std::string_view text, bool backslash) {
  // Text that is already valid, the usual case, is copied without decoding.
  if (utils::is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // Advances `i` past the character, so `start` to `i` spans its original bytes; anything but a
    // surrogate is copied from there unchanged.
    const char32_t cp = utils::next_code_point(text, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (backslash) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
        out += buffer;
      } else {
        out += "\xEF\xBF\xBD";
      }
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Formatter.

struct Formatter::Piece {
  // One step of the parsed layout. `text` is filled for literals; the other kinds take their text
  // from the record.
  enum class Field { literal, asctime, levelname, levelno, name, message } field;
  std::string text;
};

Formatter::Formatter() : pieces_{Piece{Piece::Field::message, {}}}, date_format_() {}

// Parses the layout once, so formatting a record just walks the pieces. "%(levelname)s:
// %(message)s" becomes the level name, the literal ": " and the message.
Formatter::Formatter(std::string_view format, std::string date_format)
    : date_format_(std::move(date_format)) {
  std::string literal;
  const auto flush = [&] {
    if (!literal.empty()) pieces_.push_back(Piece{Piece::Field::literal, std::move(literal)});
    // A moved-from string has an unspecified value, so it is cleared before it collects the next
    // literal.
    literal.clear();
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      literal.push_back(c);
      continue;
    }
    // "%%" joins the current literal as one "%", so "100%% done" stays a single piece.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      literal.push_back('%');
      ++i;
      continue;
    }
    const std::size_t close = format.find(")s", i);
    if (i + 1 >= format.size() || format[i + 1] != '(' || close == std::string_view::npos) {
      throw utils::ValueError("Invalid format '" + std::string(format) + "' for '%' style");
    }
    // For "%(name)s" at 0, `close` is 6 and the key is the 4 characters from index 2. `i` is later
    // set to 7, the final "s", and the loop steps past it.
    const std::string_view key = format.substr(i + 2, close - i - 2);
    Piece::Field field;
    if (key == "asctime") field = Piece::Field::asctime;
    else if (key == "levelname") field = Piece::Field::levelname;
    else if (key == "levelno") field = Piece::Field::levelno;
    else if (key == "name") field = Piece::Field::name;
    else if (key == "message") field = Piece::Field::message;
    else throw utils::ValueError("Formatting field not found in record: " + utils::py_repr(key));
    flush();
    pieces_.push_back(Piece{field, {}});
    // Lets `format` skip the time conversion for layouts that show no time.
    if (field == Piece::Field::asctime) uses_time_ = true;
    i = close + 1;
  }
  flush();
}

// Defined here because Piece is complete only in this file, and destroying or copying the vector
// of pieces needs the complete type.
Formatter::~Formatter() = default;
Formatter::Formatter(const Formatter&) = default;
Formatter& Formatter::operator=(const Formatter&) = default;

namespace {

// Collects the digits in reverse, then pads with zeros up to `width`: 7 with width 2 gives "07". A
// longer number is not cut, and a minus sign does not count towards the width.
void append_digits(std::string& out, int value, int width) {
  char buffer[16];
  int n = 0;
  unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out.push_back('-');
  for (int k = n; k < width; ++k) out.push_back('0');
  while (n > 0) out.push_back(buffer[--n]);
}

std::string strftime_text(const std::tm& tm, const std::string& format) {
  // The default date format is assembled directly, which avoids strftime and its buffer handling.
  if (format == "%Y-%m-%d %H:%M:%S") {
    std::string out;
    out.reserve(19);
    append_digits(out, tm.tm_year + 1900, 4);
    out.push_back('-');
    append_digits(out, tm.tm_mon + 1, 2);
    out.push_back('-');
    append_digits(out, tm.tm_mday, 2);
    out.push_back(' ');
    append_digits(out, tm.tm_hour, 2);
    out.push_back(':');
    append_digits(out, tm.tm_min, 2);
    out.push_back(':');
    append_digits(out, tm.tm_sec, 2);
    return out;
  }
  // strftime returns 0 both for a buffer that is too small and for an empty result, so an empty
  // format must leave before the retry loop.
  if (format.empty()) return {};
  std::string buffer(format.size() * 4 + 64, '\0');
  // Doubles the buffer after each 0, for at most eight tries. A format that really expands to
  // nothing uses them up and gives the empty string.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &tm);
    if (n > 0) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

}  // namespace

std::string Formatter::format_time(std::chrono::system_clock::time_point when) const {
  using namespace std::chrono;
  // Rounds down, so half a second before the epoch counts as second -1, not 0.
  const std::int64_t seconds = floor<std::chrono::seconds>(when.time_since_epoch()).count();
  // One record after another mostly falls in the same second.
  struct Cache {
    std::int64_t seconds = 0;
    std::string format;
    std::string text;
    bool valid = false;
  };
  // One cache per thread needs no lock. Formatters used on the same thread share it, which is why
  // the date format is compared along with the second.
  thread_local Cache cache;
  if (cache.valid && cache.seconds == seconds && cache.format == date_format_) return cache.text;
  std::string text = strftime_text(platform::local_time(seconds), date_format_);
  cache.seconds = seconds;
  cache.format = date_format_;
  cache.text = text;
  cache.valid = true;
  return text;
}

std::string Formatter::format(const LogRecord& record) const {
  std::string out;
  out.reserve(64 + record.message.size());
  std::string asctime;
  if (uses_time_) asctime = format_time(record.created);
  for (const Piece& p : pieces_) {
    switch (p.field) {
      case Piece::Field::literal: out += p.text; break;
      case Piece::Field::asctime: out += asctime; break;
      case Piece::Field::levelname: out += level_name(record.level); break;
      case Piece::Field::levelno: out += std::to_string(record.level); break;
      case Piece::Field::name: out += record.name; break;
      case Piece::Field::message: out += record.message; break;
    }
  }
  if (record.error) {
    std::string report = format_exception(record.error);
    // The caller ends the line itself, so the report's own final line feed would leave an empty
    // line.
    if (!report.empty() && report.back() == '\n') report.pop_back();
    if (!report.empty()) {
      // A message that already ends in a line feed gets no second one before the report.
      if (out.empty() || out.back() != '\n') out.push_back('\n');
      out += report;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Handlers.

namespace {

const std::shared_ptr<const Formatter>& default_formatter() {
  // The shared_ptr itself is allocated and never freed, so handlers without a formatter can still
  // write while static objects are destroyed.
  static const auto* formatter = new std::shared_ptr<const Formatter>(std::make_shared<Formatter>());
  return *formatter;
}

}  // namespace

Handler::Handler() = default;
Handler::~Handler() = default;

void Handler::set_formatter(std::shared_ptr<const Formatter> formatter) {
  // Uses a mutex of its own: `emit` runs under `mutex_` and gets here through `format`, so sharing
  // that mutex would lock it twice on one thread.
  std::lock_guard guard(formatter_mutex_);
  formatter_ = std::move(formatter);
}

std::shared_ptr<const Formatter> Handler::formatter() const {
  std::lock_guard guard(formatter_mutex_);
  return formatter_;
}

std::string Handler::format(const LogRecord& record) const {
  // The local shared_ptr keeps the formatter alive for this call, even if another thread replaces
  // it meanwhile.
  const auto f = formatter();
  return f ? f->format(record) : default_formatter()->format(record);
}

void Handler::handle(const LogRecord& record) noexcept {
  // Tested before locking, so a record below the level never waits for a slow write.
  if (record.level < level()) return;
  std::lock_guard guard(mutex_);
  try {
    emit(record);
  } catch (...) {
    // Python's handleError: the failure and the message on standard error;
    // the record is dropped.
    try {
      std::string report = "--- Logging error ---\n";
      // This is the error thrown by `emit`, not the one attached to the record.
      report += format_exception(std::current_exception());
      report += "Message: " + utils::py_repr(record.message) + "\nArguments: ()\n";
      platform::write_stderr(platform::to_text_mode(detail::replace_surrogates(report, true)));
    } catch (...) {
    }
  }
}

void StderrHandler::emit(const LogRecord& record) {
  std::string line = format(record);
  line.push_back('\n');
  platform::write_stderr(platform::to_text_mode(detail::replace_surrogates(line, true)));
}

// ---------------------------------------------------------------------------
// Loggers.

struct Registry {
  // Guards `loggers` and serialises the relinking in `get`. Walks along the parent links do not
  // take it; they rely on the atomic pointer.
  std::mutex mutex;
  // Sorted by name, which `get` uses to find descendants as one run. std::less<> allows lookup by
  // string_view without building a string.
  std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
  Logger root_logger{"root", nullptr, WARNING};

  static Registry& instance() {
    // Never destroyed: loggers stay usable while the process ends.
    static Registry* registry = new Registry;
    return *registry;
  }

  Logger& get(std::string_view name) {
    if (name.empty()) return root_logger;
    std::lock_guard guard(mutex);
    if (const auto it = loggers.find(name); it != loggers.end()) return *it->second;
    // The nearest existing ancestor, by the prefixes before each ".".
    Logger* parent = nullptr;
    // Tries the longest prefix first, so the first hit is the nearest. For "a.b.c" the dot at 3
    // gives "a.b"; the search from index 1 then gives "a". The test for `i >= 2` keeps `i - 2`
    // from wrapping around.
    for (std::size_t i = name.rfind('.'); i != std::string_view::npos && i > 0 && parent == nullptr;
         i = i >= 2 ? name.rfind('.', i - 2) : std::string_view::npos) {
      if (const auto it = loggers.find(name.substr(0, i)); it != loggers.end()) parent = it->second.get();
    }
    if (parent == nullptr) parent = &root_logger;
    std::unique_ptr<Logger> created(new Logger(std::string(name), parent, NOTSET));
    Logger* self = created.get();
    // Descendants created earlier whose nearest ancestor lies above the new
    // logger now pass through it.
    const std::string prefix = std::string(name) + ".";
    // The dot in `prefix` keeps "vxl.corex" out when "vxl.core" is created. In sorted order the
    // matching names are adjacent, so the scan stops at the first other name.
    for (auto it = loggers.lower_bound(prefix); it != loggers.end() && utils::starts_with(it->first, prefix);
         ++it) {
      Logger* child_parent = it->second->parent();
      // Ancestors of one logger are prefixes of its name, so a shorter name lies higher. Creating
      // "a.b" relinks "a.b.c" from "a", but leaves "a.b.c.d" under "a.b.c". The root is compared
      // by address because its name is no prefix.
      if (child_parent == &root_logger || child_parent->name().size() < name.size()) {
        // Pairs with the acquire load in `parent()`: a thread that sees the new pointer also sees
        // a fully constructed logger.
        it->second->parent_.store(self, std::memory_order_release);
      }
    }
    loggers.emplace(std::string(name), std::move(created));
    return *self;
  }
};

// The handler list starts empty but never null, so readers dereference it without a check.
Logger::Logger(std::string name, Logger* parent, int level)
    : name_(std::move(name)),
      parent_(parent),
      level_(level),
      handlers_(std::make_shared<const std::vector<std::shared_ptr<Handler>>>()) {}

void Logger::set_level(int level) noexcept { level_.store(level, std::memory_order_relaxed); }

int Logger::effective_level() const noexcept {
  // With "vxl" at INFO and "vxl.db" at NOTSET, "vxl.db" yields 20. NOTSET all the way up yields 0,
  // which lets every level from 0 upwards pass.
  for (const Logger* l = this; l != nullptr; l = l->parent()) {
    const int level = l->level();
    if (level != NOTSET) return level;
  }
  return NOTSET;
}

// Ignores a null handler and one already attached, so a record is not written twice through one
// logger. The change is made on a copy, because other threads may be iterating over the current
// list without the lock.
void Logger::add_handler(std::shared_ptr<Handler> handler) {
  if (!handler) return;
  std::lock_guard guard(handlers_mutex_);
  if (std::find(handlers_->begin(), handlers_->end(), handler) != handlers_->end()) return;
  auto next = std::make_shared<std::vector<std::shared_ptr<Handler>>>(*handlers_);
  next->push_back(std::move(handler));
  handlers_ = std::move(next);
}

// A record already on its way may hold the previous list, so the handler can still be called
// shortly after this returns.
bool Logger::remove_handler(const Handler* handler) {
  std::lock_guard guard(handlers_mutex_);
  auto next = std::make_shared<std::vector<std::shared_ptr<Handler>>>(*handlers_);
  const auto it = std::find_if(next->begin(), next->end(), [&](const auto& h) { return h.get() == handler; });
  if (it == next->end()) return false;
  next->erase(it);
  handlers_ = std::move(next);
  return true;
}

std::vector<std::shared_ptr<Handler>> Logger::handlers() const {
  std::lock_guard guard(handlers_mutex_);
  return *handlers_;
}

namespace {

Handler& last_resort() {
  // Never destroyed, so it works until the process ends. It has no formatter, hence the bare
  // message.
  static StderrHandler* handler = [] {
    auto* h = new StderrHandler;
    h->set_level(WARNING);
    return h;
  }();
  return *handler;
}

}  // namespace

// Levels of the ancestors are not consulted here: a DEBUG record accepted by its own logger
// reaches the root's handlers even when the root is at WARNING. The handlers' levels still apply.
void Logger::call_handlers(const LogRecord& record) const noexcept {
  bool found = false;
  for (const Logger* l = this; l != nullptr; l = l->parent()) {
    std::shared_ptr<const std::vector<std::shared_ptr<Handler>>> list;
    {
      // Held just long enough to copy the pointer; the handlers then run without it and may take
      // their time.
      std::lock_guard guard(l->handlers_mutex_);
      list = l->handlers_;
    }
    for (const auto& h : *list) {
      // Set before the level test, so an attached handler that refuses the record still keeps the
      // last resort silent.
      found = true;
      if (record.level >= h->level()) h->handle(record);
    }
  }
  if (!found && record.level >= last_resort().level()) last_resort().handle(record);
}

void Logger::log(int level, std::string_view message, std::exception_ptr error) noexcept {
  // Comes first so that a disabled call costs no allocation and no clock reading.
  if (!is_enabled_for(level)) return;
  try {
    // The time is taken once, so every handler reports the same moment.
    LogRecord record{name_, level, std::string(message), std::chrono::system_clock::now(), std::move(error)};
    call_handlers(record);
  } catch (...) {
  }
}

// Outside a catch block the current exception is null, and the record goes out without a report.
void Logger::exception(std::string_view message) noexcept { log(ERROR, message, std::current_exception()); }

Logger& get(std::string_view name) { return Registry::instance().get(name); }

// The same object as `get("")`. It is not in the map, so `get("root")` creates a separate logger
// below it.
Logger& root() { return Registry::instance().root_logger; }

}  // namespace core::logging::facility
