/*
 * Puts logger names under one root, scrubs bearer tokens from free text and draws random operation
 * ids. Most of the logic is in sanitize_text, which walks the text by code point, asks bearer_at
 * at each candidate letter and copies the stretches between tokens in bulk. No state is kept here
 * between calls.
 */
#include "core/logging/logger.hpp"


#include "core/platform/private_folder.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"

namespace core::logging::logger {

namespace {

constexpr std::string_view kRedacted = "***REDACTED***";

bool is_word(char32_t cp) { return cp == U'_' || utils::pystr::isalnum(cp); }

// `i` must not exceed text.size(): the subtraction is unsigned and would wrap. Only ASCII letters
// are folded.
bool bearer_at(std::string_view text, std::size_t i) {
  static constexpr std::string_view kWord = "bearer";
  if (text.size() - i < kWord.size()) return false;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    char c = text[i + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kWord[k]) return false;
  }
  return true;
}

}  // namespace

Logger& get_logger(std::optional<std::string_view> name) {
  if (!name || name->empty()) return facility::get("vxl");
  std::string full = "vxl.";
  full += *name;
  return facility::get(full);
}

std::string sanitize_text(std::string_view value) {
  std::string out;
  std::size_t copied = 0;  // bytes of `value` already in `out`
  bool after_word = false;
  std::size_t i = 0;
  while (i < value.size()) {
    // With after_word set, the match is the tail of a longer word, so "forbearer x" is left alone.
    if (!after_word && (value[i] == 'b' || value[i] == 'B') && bearer_at(value, i)) {
      std::size_t j = i + 6;
      std::size_t spaces = 0;
      while (j < value.size()) {
        // Decoding advances a copy, so j stays in front of the code point that ends the run.
        std::size_t k = j;
        if (!utils::pystr::isspace(utils::next_code_point(value, k))) break;
        j = k;
        ++spaces;
      }
      const std::size_t token_start = j;
      char32_t last = 0;
      while (j < value.size()) {
        std::size_t k = j;
        const char32_t cp = utils::next_code_point(value, k);
        if (utils::pystr::isspace(cp)) break;
        last = cp;
        j = k;
      }
      // Both parts are required: "bearers x" has no space after the word and "bearer " has no
      // token, so both fall through to the single code point step. "Bearer ab, c" becomes "Bearer
      // ***REDACTED*** c", as the comma belongs to the token.
      if (spaces > 0 && j > token_start) {
        if (out.empty()) out.reserve(value.size() + kRedacted.size());
        out.append(value.substr(copied, token_start - copied));
        out.append(kRedacted);
        copied = j;
        i = j;
        after_word = is_word(last);
        continue;
      }
    }
    const char32_t cp = utils::next_code_point(value, i);
    after_word = is_word(cp);
  }
  // Each replacement leaves copied above zero, so zero means that nothing was found.
  if (copied == 0) return std::string(value);
  out.append(value.substr(copied));
  return out;
}



std::string new_operation_id(std::optional<std::string_view> prefix) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  // Version 4: the 13th digit is 4, the 17th one of 8, 9, a, b.
  std::string digits = platform::private_folder::random_characters(12, kHex) + "4" +
                       platform::private_folder::random_characters(3, kHex) +
                       platform::private_folder::random_characters(1, "89ab") +
                       platform::private_folder::random_characters(15, kHex);
  if (!prefix) return digits;
  std::string out(*prefix);
  out.push_back('.');
  out += digits;
  return out;
}

}  // namespace core::logging::logger
