#pragma once

// The bytes a request signature covers: the method upper-cased (Python's
// full str.upper: "straße" gives "STRASSE"), the path, the time stamp, the
// nonce and the raw body, joined by single line feeds (none before the
// first part or after the body), each text as UTF-8 and otherwise unchanged.
//
// A line feed inside one of the four texts would let two requests share one
// signing text ("/a\nX" then "Y", "Z" against "/a", "X", "Y" and a body
// "Z\n"), so it is refused; no request on the wire can carry one there (the
// HTTP request line and header values hold none). The body, last, keeps its
// line feeds. Pure; any thread.
//
// Throws: ValueError "<parameter> must not contain a line feed" (method,
// path, timestamp, nonce, checked in that order); UnicodeEncodeError
// "'utf-8' codec can't encode character '\udc80' in position 3: surrogates
// not allowed" for a text holding a lone surrogate (positions in code points).

#include <string>
#include <string_view>

namespace vxl_shared::core::tools {

// The result is a byte string.
std::string signing_string(std::string_view method, std::string_view path, std::string_view timestamp,
                           std::string_view nonce, std::string_view body_bytes);

}  // namespace vxl_shared::core::tools
