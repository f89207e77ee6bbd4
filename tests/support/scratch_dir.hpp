#pragma once

// A temporary folder for one test, removed with everything in it (links and
// junctions are removed, never followed). Its path is resolved, so paths
// built under it compare equal to resolved paths.

#include <map>
#include <string>
#include <string_view>

namespace test_support {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The folder joined with a relative name ("a" or "a/b", "/" as separator).
  std::string path(std::string_view relative) const;

 private:
  std::string path_;
};

// Every entry under a folder, by its relative path ("/" between components),
// mapped to the file's bytes, or to "<folder>" for a folder (its path ends
// with "/"). Empty when the folder does not exist. Links are not entered.
std::map<std::string, std::string> file_tree(const std::string& folder);

// Removes a tree without following links or junctions into it.
void remove_tree(const std::string& path);

// Whether this is the Windows build.
#ifdef _WIN32
inline constexpr bool kWindowsBuild = true;
#else
inline constexpr bool kWindowsBuild = false;
#endif

}  // namespace test_support
