/*
 * Appends one text to the caller's buffer as a JSON string in a single pass, copying whole
 * stretches that need no escape and stopping only at characters that the chosen Escape mode has to
 * look at singly.
 */
#include "core/utils/json_writer.hpp"

#include "core/utils/text.hpp"

namespace core::utils::json_writer {

namespace {

void append_u_escape(std::string& out, unsigned unit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
}

}  // namespace

void append_quoted(std::string& out, std::string_view text, Escape escape) {
  const bool ascii = escape == Escape::ascii;
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Plain bytes, and with Escape::controls every byte of a multi-byte
    // sequence, are copied in runs.
    if ((byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') || (byte >= 0x80 && !ascii)) {
      ++i;
      continue;
    }
    out.append(text.substr(run, i - run));
    const std::size_t start = i;
    // The byte or the whole sequence is consumed here, so the run restarts after it.
    const char32_t cp = byte < 0x80 ? (++i, byte) : next_code_point(text, i);
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\b': out += "\\b"; break;
      case U'\f': out += "\\f"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (cp < 0x20 || (ascii && cp == 0x7F)) {
          append_u_escape(out, static_cast<unsigned>(cp));
        } else if (cp == 0x7F) {
          out.append(text.substr(start, i - start));
        } else if (cp >= 0x10000) {
          const char32_t v = cp - 0x10000;
          append_u_escape(out, static_cast<unsigned>(0xD800 + (v >> 10)));
          append_u_escape(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
          append_u_escape(out, static_cast<unsigned>(cp));
        }
    }
    run = i;
  }
  out.append(text.substr(run));
  out.push_back('"');
}

}  // namespace core::utils::json_writer
