#pragma once

// Loggers under the namespace "vxl", operation event lines and the redaction
// of secret-bearing values before they are logged.
//
// The operations keep no state and configure nothing; where records end up is
// decided by the handlers of the root logger (core/logging/config.hpp). All of
// them may run on any number of threads at once. None catches an error, and
// none changes its input.
//
// Calling pattern: a module obtains its logger once, with its own dotted
// module path as the name, and logs each operation as
//   log.info(format_event("db.migrated", sanitize_context(context)));

#include <optional>
#include <string>
#include <string_view>

#include "core/logging/facility.hpp"
#include "core/utils/value.hpp"

namespace core::logging::logger {

using facility::Logger;

// The logger "vxl" for an absent or empty name, else "vxl." + name (no
// check, no de-duplication: "vxl" gives "vxl.vxl"). Adds no handler and sets
// no level.
Logger& get_logger(std::optional<std::string_view> name = std::nullopt);

// A new mapping (dict) with the value of every key whose full lower-cased
// form is one of "secret", "password", "passwd", "token", "authorization",
// "apikey", "license_key", "auth", "api_key" replaced by "***REDACTED***",
// at every mapping level. Mappings nested in mappings, lists, tuples and sets
// are sanitised into new containers of the same kind; other values are kept.
// Keys keep their spelling and order. TypeError for a key that is no text;
// ValueError for nesting deeper than 1000 levels.
utils::value::Dict sanitize_mapping(const utils::value::Dict& data);
// The same for a mapping given as a value; TypeError for any other value.
utils::value::Dict sanitize_mapping(const utils::value::Value& data);

// The text with every token after the word "bearer" (any letter case, not
// preceded by a letter, digit or underscore, followed by white space) replaced
// by "***REDACTED***"; the word and its white space stay.
std::string sanitize_text(std::string_view value);

// sanitize_mapping, then sanitize_text on every top-level text value.
utils::value::Dict sanitize_context(const utils::value::Dict& context);
utils::value::Dict sanitize_context(const utils::value::Value& context);

// The event name, then " name=value" for each context entry in ascending
// code-point order of the names; values as Python's str() ("None", "True",
// "1e+16", {'k': 'v'}). Nothing is quoted or redacted. TypeError for a name
// that is no text.
std::string format_event(std::string_view event, const utils::value::Dict& context = {});

// 32 lower-case hexadecimal digits of a random version-4 UUID, after
// `prefix` and "." when a prefix is given (also an empty one).
std::string new_operation_id(std::optional<std::string_view> prefix = std::nullopt);

}  // namespace core::logging::logger
