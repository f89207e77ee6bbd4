#pragma once

// The correlation id of the current thread and the call logging of
// data-service operations.
//
// `corr_id_var` holds one text or none per thread (default none); only
// `set_corr_id` changes it, and a thread never sees another's.
//
// A logged operation writes, through its service's `logger` member (read at
// each call; the module's logger
// "vxl.core.database.data_services.data_svc_common" for an object without
// one):
//   DEBUG "enter <label> corr_id=<id> args=<tuple> kwargs=<dict>"
//   DEBUG "exit <label> corr_id=<id> duration_ms=<%.2f>"
//   ERROR "error <label> corr_id=<id> duration_ms=<%.2f>" with the error attached
// The id is read once at entry; args is Python's repr of the tuple of the
// shortened printable forms of the positional arguments (the service itself
// not among them), kwargs that of the mapping of the named ones in the given
// order. Shortening keeps at most 120 code points: a longer form becomes its
// first 117 and "...". The duration is measured on a steady clock from before
// the enter line.
//
// Errors: the operation's own error reaches the caller as the very object it
// threw (`throw;`), after the error line; only std::exceptions count as
// errors, other throws (an interrupt) pass without a line. A failure while the
// enter line is built reaches the caller before the operation runs.
// Thread safety: the wrapper holds no mutable state; loggers lock for
// themselves.

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/database/data_services/printable.hpp"
#include "core/logging/logger.hpp"

namespace core::database::data_services::call_logging {

using logging::facility::Logger;

// The per-thread correlation id, named "corr_id".
class CorrIdVar {
 public:
  static constexpr const char* name = "corr_id";
  std::optional<std::string> get() const;
  void set(std::optional<std::string> value) const;
};
inline constexpr CorrIdVar corr_id_var{};

// Sets the current thread's correlation id; none clears it.
void set_corr_id(std::optional<std::string> value);

// The module's own logger ("vxl.core.database.data_services.data_svc_common").
Logger& default_logger();

// The printable form of `x` cut to 120 code points.
std::string shorten(const utils::value::Value& x);
// The same for a printable form made already.
std::string shorten_repr(std::string repr);

// The arguments of one call: the positional ones after the service, and the
// named ones in order, each as its full printable form (see printable.hpp).
struct CallArgs {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> kwargs;

  template <typename... A>
  static CallArgs positional(const A&... a) {
    using printable::repr_of;
    CallArgs out;
    (out.args.push_back(repr_of(a)), ...);
    return out;
  }
  template <typename T>
  CallArgs& kw(std::string name, const T& value) {
    using printable::repr_of;
    kwargs.emplace_back(std::move(name), repr_of(value));
    return *this;
  }
  // The engaged std::optional members of an option struct, in declaration
  // order: the struct lists them as `static auto fields()` returning a tuple
  // of (name, member pointer) pairs.
  template <typename Options>
  CallArgs& options(const Options& options) {
    std::apply([&](const auto&... field) { (add_option(options, field), ...); }, Options::fields());
    return *this;
  }
  // Each entry of a mapping of field values, in mapping order.
  CallArgs& mapping(const utils::value::Dict& values);

 private:
  template <typename Options, typename Field>
  void add_option(const Options& options, const Field& field) {
    const auto& member = options.*(field.second);
    if (member.has_value()) kw(field.first, *member);
  }
};

// Python's tuple of shortened forms: ("'7'",) for the argument '7'.
std::vector<std::string> _safe_args(const std::vector<std::string>& reprs);
std::vector<std::pair<std::string, std::string>> _safe_kwargs(
    const std::vector<std::pair<std::string, std::string>>& reprs);

namespace detail {
std::string enter_line(const std::string& label, const std::optional<std::string>& cid, const CallArgs& args);
std::string end_line(const char* word, const std::string& label, const std::optional<std::string>& cid,
                     double duration_ms);
double elapsed_ms(std::chrono::steady_clock::time_point start);

template <typename S>
Logger& logger_of(const S& self) {
  if constexpr (requires { self.logger; }) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(self.logger)>>) {
      return self.logger ? *self.logger : default_logger();
    } else {
      return self.logger;
    }
  } else {
    return default_logger();
  }
}
}  // namespace detail

// An operation wrapped by `log_call`: its label is fixed when it is made.
class LoggedCall {
 public:
  LoggedCall(std::string label) : label_(std::move(label)) {}
  const std::string& label() const noexcept { return label_; }

  // Runs `fn()` for the service `self` with the call's arguments, logging as
  // above; returns what `fn` returns.
  template <typename S, typename F>
  std::invoke_result_t<F&> operator()(const S& self, const CallArgs& args, F&& fn) const {
    using R = std::invoke_result_t<F&>;
    Logger& log = detail::logger_of(self);
    const std::optional<std::string> cid = corr_id_var.get();
    const auto start = std::chrono::steady_clock::now();
    log.debug(detail::enter_line(label_, cid, args));
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        log.debug(detail::end_line("exit", label_, cid, detail::elapsed_ms(start)));
      } else {
        R result = fn();
        log.debug(detail::end_line("exit", label_, cid, detail::elapsed_ms(start)));
        return std::forward<R>(result);
      }
    } catch (const std::exception&) {
      const double dur = detail::elapsed_ms(start);
      log.exception(detail::end_line("error", label_, cid, dur));
      throw;
    }
  }

 private:
  std::string label_;
};

// The wrapper-maker: `log_call(name)("close")` labels the operation "close",
// or `name` when that is a non-empty text.
class LogCall {
 public:
  // An empty name stands for none.
  explicit LogCall(std::string name) : name_(std::move(name)) {}
  LoggedCall operator()(std::string_view operation_name) const {
    return LoggedCall(name_.empty() ? std::string(operation_name) : name_);
  }

 private:
  std::string name_;
};

inline LogCall log_call(std::optional<std::string_view> name = std::nullopt) {
  return LogCall(name ? std::string(*name) : std::string());
}

}  // namespace core::database::data_services::call_logging
