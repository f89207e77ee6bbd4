#pragma once

// Entries that are neither files nor folders, for tests of code that must
// refuse them.

#include <string>

namespace test_support {

// Makes a named pipe at `path`; false where the platform has none (Windows).
// Nothing ever opens it here, so a reader of it would wait forever.
bool make_fifo(const std::string& path);

}  // namespace test_support
