#pragma once

// Test seams of the resource operations: a hook that runs at a few fixed
// points and may throw (an unreadable file, a folder that cannot be listed)
// or change the file system (a folder swapped for a link just before a
// deletion). Without a hook nothing happens. Tests only; never set by the
// program.

#include <functional>
#include <string>

namespace core::install_preflight::resources::seams {

enum class Point {
  list_folder,     // a folder of a tree or of a build output is about to be listed
  read_status,     // the status of an installed payload file is about to be read
  read_content,    // the bytes of a file are about to be read
  before_removal,  // an obsolete file has been checked and is about to be deleted
};

using Hook = std::function<void(Point point, const std::string& path)>;

// Replaces the hook; an empty hook removes it.
void set_hook(Hook hook);
// Runs the hook, when there is one.
void reach(Point point, const std::string& path);

// Sets a hook for the lifetime of the object.
class ScopedHook {
 public:
  explicit ScopedHook(Hook hook) { set_hook(std::move(hook)); }
  ~ScopedHook() { set_hook({}); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
};

}  // namespace core::install_preflight::resources::seams
