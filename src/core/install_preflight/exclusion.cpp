#include "core/install_preflight/exclusion.hpp"

namespace core::install_preflight::exclusion {

namespace {

// One non-blocking attempt at byte 0.
void lock(platform::LockableFile& file) {
  try {
    file.try_lock(0, 1);
  } catch (const utils::OSError& e) {
    ApplicationRunningError error(e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
}

}  // namespace

InitiatingUserExclusion::InitiatingUserExclusion(std::string lock_path) {
  state_.lock_path = std::move(lock_path);
  std::optional<platform::LockableFile> file = platform::LockableFile::open_existing(state_.lock_path);
  if (!file) return;  // no lock file: nothing is held
  lock(*file);        // on failure the file closes as it goes out of scope
  file_ = std::move(file);
  state_.lock_held = true;
}

InitiatingUserExclusion::~InitiatingUserExclusion() {
  try {
    release();
  } catch (...) {
    // Leaving because of another error: that error is the one that counts.
  }
}

void InitiatingUserExclusion::release() {
  if (!file_) return;
  platform::LockableFile file = std::move(*file_);
  file_.reset();
  std::exception_ptr failure;
  try {
    file.unlock(0, 1);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    file.close();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace core::install_preflight::exclusion
