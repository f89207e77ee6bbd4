#pragma once

// Records captured from the logging facility (tests). A ScopedLogCapture
// attaches a capturing handler to the root logger and sets the root's level
// for its lifetime; it puts the root's previous level and handlers back
// when it ends.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/logging/facility.hpp"

namespace vxl_test {

struct CapturedRecord {
  std::string name;
  int level = 0;
  std::string message;    // as logged
  std::string formatted;  // by the handler's formatter (message and error report)
};

class CapturingHandler : public core::logging::facility::Handler {
 public:
  std::vector<CapturedRecord> records() const;
  void clear();

 protected:
  void emit(const core::logging::facility::LogRecord& record) override;

 private:
  mutable std::mutex mutex_;
  std::vector<CapturedRecord> records_;
};

class ScopedLogCapture {
 public:
  // Replaces the root's handlers by the capturing one unless `keep_handlers`.
  explicit ScopedLogCapture(int root_level = core::logging::facility::DEBUG, bool keep_handlers = false);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<CapturedRecord> records() const { return handler_->records(); }
  // The messages of the records of one logger (all when `name` is empty).
  std::vector<std::string> messages(const std::string& name = {}) const;
  CapturingHandler& handler() { return *handler_; }

 private:
  std::shared_ptr<CapturingHandler> handler_;
  int previous_level_;
  std::vector<std::shared_ptr<core::logging::facility::Handler>> previous_handlers_;
};

// Puts the root logger's level and handlers back as they were when it was
// made (for tests that configure logging).
class RootLoggerRestorer {
 public:
  RootLoggerRestorer();
  ~RootLoggerRestorer();
  RootLoggerRestorer(const RootLoggerRestorer&) = delete;
  RootLoggerRestorer& operator=(const RootLoggerRestorer&) = delete;

 private:
  int previous_level_;
  std::vector<std::shared_ptr<core::logging::facility::Handler>> previous_handlers_;
};

}  // namespace vxl_test
