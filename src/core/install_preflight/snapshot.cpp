#include "core/install_preflight/snapshot.hpp"

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace core::install_preflight::snapshot {

namespace fs = core::platform::fs;

namespace {

// The metadata, or nullopt when the path does not exist (the error is of the
// FileNotFoundError kind, also for a missing folder on the way). Every other
// error propagates.
std::optional<fs::Metadata> metadata(const std::string& path, bool follow) {
  try {
    return follow ? fs::stat(path) : fs::lstat(path);
  } catch (const utils::FileNotFoundError&) {
    return std::nullopt;
  }
}

}  // namespace

Fingerprint fingerprint(const std::string& path) {
  std::optional<fs::Metadata> m = metadata(path, false);
  if (!m) return Fingerprint{};
  if (m->type == fs::EntryType::reparse_other && !m->is_name_surrogate()) {
    // A reparse point that is no name surrogate (deduplicated or cloud files)
    // stands for its own content: its identity is that of what it opens.
    m = metadata(path, true);
    if (!m) return Fingerprint{};
  }
  Fingerprint f;
  f.exists = true;
  f.size = m->size;
  f.mtime_ns = m->mtime_ns;
  if (m->inode != 0) f.inode = m->inode;
  f.is_regular = m->is_regular();
  return f;
}

std::string sidecar(const std::string& path, std::string_view suffix) {
  if (fs::file_name(path).empty()) {
    throw utils::ValueError(utils::py_repr(path) + " has an empty name");
  }
  return fs::normalize_text(path) + std::string(suffix);
}

}  // namespace core::install_preflight::snapshot
