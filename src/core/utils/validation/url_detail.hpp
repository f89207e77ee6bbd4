#pragma once

// The URL type's own parts, shared by its files: the failures with their
// texts, the character classes, and what each part offers the others. The
// parser, its serialiser, percent-encoding and the Url type are in url.cpp,
// hosts (opaque, IPv4, IPv6) in url_host.cpp, domains by UTS 46 in
// url_idna.cpp, and punycode in url_punycode.cpp. Only those files include it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core::utils::validation::url_detail {

constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kBadPort = "invalid port number";
constexpr std::string_view kBadIpv4 = "invalid IPv4 address";
constexpr std::string_view kBadIpv6 = "invalid IPv6 address";
constexpr std::string_view kBadDomain = "invalid international domain name";
constexpr std::string_view kRelative = "relative URL without a base";
constexpr std::string_view kEmptyInput = "input is empty";
constexpr std::string_view kBadCharacter = "invalid domain character";

// Thrown by every part on a refusal, with one of the texts above; Url::parse
// turns it into its error.
struct Failure {
  std::string_view text;
};

inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// ---------------------------------------------------------------------------
// Percent-encoding (url.cpp).
enum class Set : std::uint8_t { c0, fragment, query, special_query, path, userinfo };

// Appends `in` to `out` with the bytes of set `s` percent-encoded.
void encode_into(std::string& out, std::string_view in, Set s);
std::string percent_decode(std::string_view in);

// The serialised host of the text between an authority's user information
// and its port, a domain when `special` and an opaque host otherwise
// (url_host.cpp).
std::string parse_host(std::string_view in, bool special);

// domain_to_ascii of a percent-decoded host (url_idna.cpp).
std::string domain_to_ascii(std::string_view host);

// ---------------------------------------------------------------------------
// Punycode (url_punycode.cpp).
// The longest label that is written in punycode, in code points, as AnyUrl
// limits it. Encoding and decoding a label cost O(n log n) and O(n^2) in its
// length, so the limit keeps a host's cost linear in its length.
constexpr std::size_t kMaxUnicodeLabel = 1000;
// The longest punycode that AnyUrl decodes (after "xn--"). A label it would
// write longer is refused here, so that every text written reads back, here
// and in AnyUrl.
constexpr std::size_t kMaxPunycode = 2000;

// Each appends to `out`, or answers false: a label whose deltas overflow, or
// a text that is no punycode or decodes to more than kMaxUnicodeLabel code
// points.
bool punycode_encode(std::u32string_view in, std::string& out);
bool punycode_decode(std::string_view in, std::u32string& out);

}  // namespace core::utils::validation::url_detail
