#pragma once

// Deleting one file below a folder so that no folder on the way can be
// exchanged for a link while it happens: on POSIX every folder is opened
// relative to the one before without following links and the file is removed
// through the last folder's descriptor; on Windows every folder on the way is
// held open (as the entry itself, never a reparse point's target, and without
// delete sharing, so none can be renamed or replaced) while the file is
// deleted.

#include <cstddef>
#include <string>
#include <vector>

namespace core::platform::fs {

struct RemoveBeneathResult {
  enum class Status {
    removed,
    linked_folder,  // the folder after `depth` components (0: the root) is a link
    changed_file,   // the file itself is a link or no ordinary file; nothing removed
  };
  Status status = Status::removed;
  std::size_t depth = 0;
};

// Removes root/components[0]/.../components[n-1] (n >= 1). Folders on the
// way that are links or reparse points are reported, not entered; other
// failures throw the OSError kinds with the native path reached as filename.
RemoveBeneathResult remove_file_beneath(const std::string& root,
                                        const std::vector<std::string>& components);

}  // namespace core::platform::fs
