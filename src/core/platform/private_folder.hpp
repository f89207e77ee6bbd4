#pragma once

// Folders that only their owner may enter, and their removal.

#include <cstddef>
#include <string>
#include <string_view>

namespace core::platform::private_folder {

// Creates one folder (its parent must exist) that admits only the running
// user, the Administrators group and SYSTEM (Windows: a protected access list
// of those three; POSIX: mode 0700). FileExistsError when the name is taken.
void create_private_directory(const std::string& path);

// Removes a folder and everything in it. A symbolic link, junction or other
// reparse point inside is removed as an entry and never entered, so nothing
// outside the folder is touched. Stops at the first error (FileNotFoundError
// when the folder itself is absent); the folder itself must not be a link.
void remove_tree(const std::string& path);

// Who may open a folder, for checks: its access list in SDDL form (Windows,
// e.g. "D:P(A;OICI;FA;;;SY)...") or its permission bits in octal (POSIX, "0700").
std::string access_description(const std::string& path);

// `count` characters drawn uniformly at random from `alphabet` (non-empty)
// with the system's cryptographic random source.
std::string random_characters(std::size_t count, std::string_view alphabet);

}  // namespace core::platform::private_folder
