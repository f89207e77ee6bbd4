#pragma once

// A recognizer of Python 3.11 modules (the grammar of ast.parse in "exec"
// mode): it accepts exactly the texts that Python 3.11 parses, and records the
// module's top-level declarations, the only part of the tree that the system
// reads. Nothing is ever run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/pysource/source.hpp"
#include "core/utils/pysource/tokenizer.hpp"

namespace core::utils::pysource {

// A top-level statement that binds one plain name: `name = value` (exactly
// one target) or `name: annotation [= value]`. The name may stand in
// parentheses, as the tree has no node for them.
struct Declaration {
  std::string name;        // NFKC-normalised, as the parser stores names
  bool annotated = false;
  bool has_value = false;
  std::uint32_t value_begin = 0;  // token range of the value expression
  std::uint32_t value_end = 0;
  std::uint32_t line = 0;
};

struct Module {
  DecodedSource source;
  std::vector<Token> tokens;
  std::vector<Declaration> declarations;  // in the order of the statements
};

// Decodes and parses module source bytes. Throws SyntaxError for any text
// that ast.parse of Python 3.11 refuses.
Module parse_module(std::string_view bytes);

// Parses decoded text only (no declarations kept); throws SyntaxError.
void check_module_text(std::string_view text);

}  // namespace core::utils::pysource
