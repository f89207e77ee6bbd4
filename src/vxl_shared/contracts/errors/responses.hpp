#pragma once

// The records of an error body of the service API: `ApiErrorDetail`, one
// nested detail; `ApiErrorResponse`, the machine-readable error; and
// `ApiErrorEnvelope`, whose one key `error` holds the response and which is
// the wire shape of an error body.
//
// Each record refuses unknown keys and accepts one more key, "diagnostics"
// (keys "operation", "source", "category"), which it checks and drops before
// its fields (a refused namespace ends that record's validation with its own
// entries). Validation returns a complete record or throws one
// ::core::utils::validation::ValidationError with every entry. Records are
// values: distinct records may be used from any threads.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/errors/enums.hpp"
#include "vxl_shared/contracts/errors/helpers.hpp"

namespace vxl_shared::contracts::errors::responses {

using enums::ApiErrorCode;
using helpers::Code;

namespace detail {
// The diagnostics namespace checked and dropped (Python-private helpers).
::core::utils::value::Value discard_diagnostics(const ::core::utils::value::Value& value);
std::string not_blank(std::string text);
std::optional<std::string> optional_not_blank(std::optional<std::string> text);
Code code_not_blank(Code code);
}  // namespace detail

// One scalar of a response's context; null is an empty optional.
using ContextValue = std::variant<std::string, ::core::utils::value::BigInt, double, bool>;
using Context = ::core::utils::validation::StrMap<std::optional<ContextValue>>;

struct ApiErrorDetail : ::core::utils::validation::Model<ApiErrorDetail> {
  static constexpr std::string_view model_name = "ApiErrorDetail";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  std::optional<std::string> field;
  std::string message;
  std::optional<std::string> code;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::before_validator(&detail::discard_diagnostics),
                      v::field("field", &ApiErrorDetail::field).default_none().after(&detail::optional_not_blank),
                      v::field("message", &ApiErrorDetail::message).after(&detail::not_blank),
                      v::field("code", &ApiErrorDetail::code).default_none().after(&detail::optional_not_blank)};
  }
};

struct ApiErrorResponse : ::core::utils::validation::Model<ApiErrorResponse> {
  static constexpr std::string_view model_name = "ApiErrorResponse";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  Code code;
  std::string message;
  bool retryable = false;
  std::optional<std::string> request_id;
  std::optional<std::string> correlation_id;
  std::vector<ApiErrorDetail> details;
  Context context;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::before_validator(&detail::discard_diagnostics),
                      v::field("code", &ApiErrorResponse::code).after(&detail::code_not_blank),
                      v::field("message", &ApiErrorResponse::message).after(&detail::not_blank),
                      v::field("retryable", &ApiErrorResponse::retryable).strict().default_value(false),
                      v::field("request_id", &ApiErrorResponse::request_id).default_none().after(&detail::optional_not_blank),
                      v::field("correlation_id", &ApiErrorResponse::correlation_id).default_none().after(&detail::optional_not_blank),
                      v::field("details", &ApiErrorResponse::details).default_empty(),
                      v::field("context", &ApiErrorResponse::context).default_empty()};
  }
};

struct ApiErrorEnvelope : ::core::utils::validation::Model<ApiErrorEnvelope> {
  static constexpr std::string_view model_name = "ApiErrorEnvelope";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  ApiErrorResponse error;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::before_validator(&detail::discard_diagnostics), v::field("error", &ApiErrorEnvelope::error)};
  }
};

}  // namespace vxl_shared::contracts::errors::responses
