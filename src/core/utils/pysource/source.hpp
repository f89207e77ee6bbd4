#pragma once

// Decoding of Python source bytes as Python 3.11 compiles them: a UTF-8 byte
// order mark, a PEP 263 encoding declaration on one of the first two lines,
// universal newlines, and no NUL byte.

#include <string>
#include <string_view>

namespace core::utils::pysource {

struct DecodedSource {
  // UTF-8 text, every line ending turned into "\n", ending with "\n".
  std::string text;
  // True when the whole text is known to be strict UTF-8 (a declared
  // encoding other than "utf-8" itself was decoded). Otherwise, as in CPython,
  // the bytes are checked only where a token is decoded (names and literals),
  // never inside comments.
  bool validated = false;
};

// Throws SyntaxError. A declared encoding must be one of Python's names of
// UTF-8, Latin-1 or ASCII; any other declaration is refused.
DecodedSource decode_source(std::string_view bytes);

}  // namespace core::utils::pysource
