/*
 * Sets up logging on the root logger: a size-limited log file and, on request, a copy to standard
 * error. Configuring again replaces the handlers already there. The file handler tracks the size
 * of its open file, rotates before a record would reach the limit, and reopens the file on the
 * next record after a failure.
 */
#include "core/logging/config.hpp"

#include "core/platform/console.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/file_tools.hpp"

namespace core::logging::config {

namespace fs = platform::fs;

std::string get_log_dir(const std::optional<std::string>& base_dir) {
  const std::string base = base_dir ? *base_dir : utils::file_tools::APP_LOCAL_DATA_DIR();
  const std::string dir = fs::join(base, "logs");
  fs::make_directories(dir);
  return dir;
}

namespace {

// An unset variable counts as empty and means no console. "TRUE" and "Yes" are accepted, but
// surrounding spaces are not trimmed, so " true" is not.
bool console_from_environment() {
  std::string value = platform::environment_variable("VXL_CONSOLE_LOG").value_or("");
  // Lower-casing by ASCII gives the same verdict as str.lower() here: no
  // other character lower-cases to a letter of "true" or "yes".
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return value == "1" || value == "true" || value == "yes";
}

}  // namespace

std::string configure_logging(const LoggingOptions& options) {
  // An explicit option wins over the environment, even when it is false.
  const bool console = options.include_console ? *options.include_console : console_from_environment();
  const std::string path = fs::join(get_log_dir(options.base_dir), options.file_name);
  facility::Logger& root = facility::root();
  root.set_level(options.level);
  const auto formatter = std::make_shared<const facility::Formatter>(
      detail::LOG_FORMAT, std::string(detail::DATE_FORMAT));
  // The old handlers go before the new one opens its file; otherwise records would be written
  // twice, and the same log file could be open in two handlers.
  for (const auto& handler : root.handlers()) {
    root.remove_handler(handler.get());
    handler->close();
  }
  auto file = std::make_shared<RotatingFileHandler>(path, options.max_bytes, options.backup_count);
  file->set_formatter(formatter);
  root.add_handler(file);
  if (console) {
    auto err = std::make_shared<facility::StderrHandler>();
    err->set_formatter(formatter);
    root.add_handler(err);
  }
  return path;
}

// ---------------------------------------------------------------------------

RotatingFileHandler::RotatingFileHandler(std::string path, std::int64_t max_bytes, std::int64_t backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count) {
  open();
}

RotatingFileHandler::~RotatingFileHandler() = default;

void RotatingFileHandler::open() {
  file_.emplace(path_);
  // Counting starts from what the file already holds, so output of earlier runs counts towards the
  // limit.
  size_ = file_->size();
}

void RotatingFileHandler::close() noexcept {
  std::lock_guard guard(lock());
  // Keeps emit from reopening the file, which it does whenever file_ is merely empty.
  closed_ = true;
  if (file_) {
    try {
      file_->close();
    } catch (...) {
    }
    file_.reset();
  }
}

void RotatingFileHandler::rotate() {
  // Never rotate what is no regular file (a device, a pipe).
  const auto meta = fs::stat_if_exists(path_);
  // The file is still open at this point, so emit simply goes on writing to it.
  if (meta && !meta->is_regular()) return;
  // Windows renames no open file: close first.
  auto closing = std::move(*file_);
  // Emptied before closing, so that file_ holds no half-closed file if close throws.
  file_.reset();
  closing.close();
  // Works from the oldest down so that no backup is overwritten before it has moved. With a count
  // of 3, ".2" becomes ".3", replacing the old one, then ".1" becomes ".2", and the live file
  // becomes ".1" below.
  for (std::int64_t i = backup_count_ - 1; i >= 1; --i) {
    const std::string source = path_ + "." + std::to_string(i);
    if (fs::stat_if_exists(source)) fs::replace(source, path_ + "." + std::to_string(i + 1));
  }
  if (fs::stat_if_exists(path_)) fs::replace(path_, path_ + ".1");
  open();
}

void RotatingFileHandler::emit(const facility::LogRecord& record) {
  if (closed_) return;
  std::string line = format(record);
  line.push_back('\n');
  const std::string bytes = platform::to_text_mode(facility::detail::replace_surrogates(line, false));
  try {
    if (!file_) open();
    // With a limit of 1000 and 950 bytes in the file, a 50-byte record already rotates. An empty
    // file never does, so a record larger than the limit is still written whole. A zero limit or a
    // zero backup count turns rotation off.
    if (max_bytes_ > 0 && backup_count_ > 0 && size_ > 0 &&
        size_ + bytes.size() >= static_cast<std::uint64_t>(max_bytes_)) {
      rotate();
    }
    file_->write(bytes.data(), bytes.size());
    size_ += bytes.size();
  } catch (...) {
    // Start again from the file as it is on the next record.
    file_.reset();
    throw;
  }
}

}  // namespace core::logging::config
