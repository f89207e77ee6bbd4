#include "core/utils/pysource/parser.hpp"

#include <vector>

#include "core/utils/pysource/parser_detail.hpp"

// The recognizer's entry points. Its grammar lies in three files along the
// grammar's own seams: parser_statements.cpp, parser_patterns.cpp (the match
// statement) and parser_expressions.cpp; parser_detail.hpp holds the class
// and the token helpers they share.

namespace core::utils::pysource {

using detail::Parser;

void check_module_text(std::string_view text) {
  const std::vector<Token> tokens = tokenize(text);
  Parser(text, tokens, nullptr).file();
}

Module parse_module(std::string_view bytes) {
  Module m;
  m.source = decode_source(bytes);
  m.tokens = tokenize(m.source.text);
  Parser(m.source.text, m.tokens, &m.declarations).file();
  return m;
}

}  // namespace core::utils::pysource
