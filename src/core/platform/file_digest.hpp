#pragma once

#include <string>

namespace core::platform::fs {

// The SHA-256 of a file's bytes, 64 lower-case hexadecimal digits, read in
// pieces so that a large file is never held whole. Failures throw the OSError
// kinds with the path as filename.
std::string sha256_file(const std::string& path);

}  // namespace core::platform::fs
