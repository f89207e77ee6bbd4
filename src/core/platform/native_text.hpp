#pragma once

// Texts handed to the system as C strings (file names, registry names,
// environment names). The system reads such a text up to its first U+0000,
// so a text that holds one would name another file, key or value than the
// caller's. Every such text passes through here first: one that holds U+0000
// is refused with ValueError "embedded null byte" (the text of Python's os
// functions) before any system call; the others are passed whole. Pure
// functions, safe from any thread.

#include <string>
#include <string_view>

#include "core/utils/errors.hpp"

namespace core::platform {

// ValueError "embedded null byte" when `text` holds U+0000.
inline void refuse_embedded_nul(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw utils::ValueError("embedded null byte");
}

// The text as a C string, whole; ValueError when it holds U+0000.
inline const char* c_text(const std::string& text) {
  refuse_embedded_nul(text);
  return text.c_str();
}

}  // namespace core::platform
