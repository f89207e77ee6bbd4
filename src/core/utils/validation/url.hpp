#pragma once

// Absolute URLs as pydantic's `AnyUrl` reads and writes them: the WHATWG URL
// Standard's parser and serialiser (no base URL), with hosts of the special
// schemes mapped by UTS 46 (non-transitional, joiners by their context rules,
// labels of at most 1,000 code points) and written in punycode. Where AnyUrl
// departs from the standard (a few "file:" paths, ".." before a drive letter,
// a port ended by "\"), it follows AnyUrl; url.cpp lists the departures.
//
//   Url::parse("HTTPS://Bücher.de:443/a/../b")  ->  "https://xn--bcher-kva.de/b"
//
// Every text a Url writes parses again to itself. Parsing takes time linear
// in the input's length.
//
// A refusal names the standard's failure as pydantic's `url_parsing` entry
// does: "empty host", "invalid port number", "invalid IPv4 address",
// "invalid IPv6 address", "invalid international domain name", "relative URL
// without a base", "input is empty", "invalid domain character" (an opaque
// host). `UrlSchema` is the field type: text or a Url in, a Url
// kept, its text written in JSON mode; any other input is `url_type`.
//
// Parsing reads constant tables only: any number of threads may parse at
// once. A Url is an immutable value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/validation/run.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

struct DumpContext;

class Url {
 public:
  Url() = default;
  // The serialised URL, or nullopt with `error` set to the failure's text.
  static std::optional<Url> parse(std::string_view input, std::string& error);

  const std::string& text() const noexcept { return text_; }
  std::string_view scheme() const noexcept { return std::string_view(text_).substr(0, scheme_end_); }
  // The serialised host ("" when the URL has none).
  const std::string& host() const noexcept { return host_; }
  std::optional<std::uint16_t> port() const noexcept { return port_; }
  friend bool operator==(const Url& a, const Url& b) noexcept { return a.text_ == b.text_; }

 private:
  std::string text_;
  std::size_t scheme_end_ = 0;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

// A Url as a dynamic value: repr "AnyUrl('https://x/')", str its text.
::core::utils::value::Value url_value(const Url& url);

struct UrlSchema {
  using value_type = Url;
  bool validate(Run& run, const ::core::utils::value::Value& in, Url& out) const;
  ::core::utils::value::Value dump(const Url& v, const DumpContext& c) const;
  ::core::utils::value::Value attribute(const Url& v) const { return url_value(v); }
  std::string label() const { return "url"; }
  bool exact(const ::core::utils::value::Value& in) const;
};

}  // namespace core::utils::validation
