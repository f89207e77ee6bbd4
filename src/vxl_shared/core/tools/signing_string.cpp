/*
 * Checks the parts of a request and then joins them into one byte string. Nothing is written until
 * the four texts have passed both checks, and the body is exempt from them, so it may hold any
 * bytes.
 */
#include "vxl_shared/core/tools/signing_string.hpp"

#include <array>
#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"

namespace vxl_shared::core::tools {

std::string signing_string(std::string_view method, std::string_view path, std::string_view timestamp,
                           std::string_view nonce, std::string_view body_bytes) {
  const std::array<std::pair<const char*, std::string_view>, 4> texts{
      {{"method", method}, {"path", path}, {"timestamp", timestamp}, {"nonce", nonce}}};
  for (const auto& [parameter, text] : texts)
    if (text.find('\n') != std::string_view::npos)
      throw ::core::utils::ValueError(std::string(parameter) + " must not contain a line feed");
  // The upper-cased form is the one checked, because it is what goes into the result.
  const std::string upper = ::core::utils::pystr::upper(method);
  ::core::utils::check_utf8_encodable(upper);
  ::core::utils::check_utf8_encodable(path);
  ::core::utils::check_utf8_encodable(timestamp);
  ::core::utils::check_utf8_encodable(nonce);
  std::string out;
  // The 4 counts the line feeds: "GET", "/a", "1", "n" and an empty body need 3+2+1+1+0+4 = 11
  // bytes.
  out.reserve(upper.size() + path.size() + timestamp.size() + nonce.size() + body_bytes.size() + 4);
  out.append(upper).append(1, '\n').append(path).append(1, '\n').append(timestamp).append(1, '\n');
  out.append(nonce).append(1, '\n').append(body_bytes);
  return out;
}

}  // namespace vxl_shared::core::tools
