/*
 * Collects what reaches the root logger and puts the root's level and handlers back afterwards.
 * Both scoped classes copy the root's state when made and write it back when destroyed, so nested
 * ones must end in reverse order. The capturing handler locks its list for each append, read and
 * clear.
 */
#include "support/log_capture.hpp"

namespace vxl_test {

namespace facility = core::logging::facility;

std::vector<CapturedRecord> CapturingHandler::records() const {
  std::lock_guard guard(mutex_);
  return records_;
}

void CapturingHandler::clear() {
  std::lock_guard guard(mutex_);
  records_.clear();
}

void CapturingHandler::emit(const facility::LogRecord& record) {
  // Formatted before the lock is taken, so the mutex covers only the append.
  CapturedRecord r{record.name, record.level, record.message, format(record)};
  std::lock_guard guard(mutex_);
  records_.push_back(std::move(r));
}

namespace {

void replace_handlers(const std::vector<std::shared_ptr<facility::Handler>>& with) {
  facility::Logger& root = facility::root();
  for (const auto& h : root.handlers()) root.remove_handler(h.get());
  for (const auto& h : with) root.add_handler(h);
}

}  // namespace

ScopedLogCapture::ScopedLogCapture(int root_level, bool keep_handlers)
    : handler_(std::make_shared<CapturingHandler>()),
      previous_level_(facility::root().level()),
      previous_handlers_(facility::root().handlers()) {
  // previous_handlers_ shares ownership, which keeps the detached handlers alive until the
  // destructor adds them back.
  if (!keep_handlers) replace_handlers({});
  facility::root().add_handler(handler_);
  facility::root().set_level(root_level);
}

ScopedLogCapture::~ScopedLogCapture() {
  replace_handlers(previous_handlers_);
  facility::root().set_level(previous_level_);
}

std::vector<std::string> ScopedLogCapture::messages(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& r : records()) {
    if (name.empty() || r.name == name) out.push_back(r.message);
  }
  return out;
}

RootLoggerRestorer::RootLoggerRestorer()
    : previous_level_(facility::root().level()), previous_handlers_(facility::root().handlers()) {}

RootLoggerRestorer::~RootLoggerRestorer() {
  // Every handler is detached, but only those absent at construction are closed; the others go
  // back into use below, in their saved order.
  for (const auto& h : facility::root().handlers()) {
    facility::root().remove_handler(h.get());
    bool kept = false;
    for (const auto& p : previous_handlers_) kept = kept || p == h;
    if (!kept) h->close();
  }
  for (const auto& h : previous_handlers_) facility::root().add_handler(h);
  facility::root().set_level(previous_level_);
}

}  // namespace vxl_test
