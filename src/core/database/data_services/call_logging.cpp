/*
 * Holds the correlation id of each thread and produces the text of the enter, exit and error lines
 * that LoggedCall writes. Argument forms arrive complete, are shortened here, and then pass
 * through repr once more as members of a tuple or dict.
 */
#include "core/database/data_services/call_logging.hpp"

#include "core/utils/text.hpp"

namespace core::database::data_services::call_logging {

namespace value = utils::value;

namespace {
// Each thread gets its own optional, empty until set, so no lock is needed. The reference belongs
// to the calling thread.
std::optional<std::string>& thread_corr_id() {
  thread_local std::optional<std::string> id;
  return id;
}

constexpr std::size_t kMaxChars = 120;
constexpr std::size_t kKeptChars = 117;

// The byte offset of code point `n` of a UTF-8 (WTF-8) text, or npos.
std::size_t offset_of_code_point(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a code point and are not counted, so a returned offset
    // lies on a character boundary.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == n) return i;
    ++count;
  }
  return std::string_view::npos;
}
}  // namespace

std::optional<std::string> CorrIdVar::get() const { return thread_corr_id(); }
void CorrIdVar::set(std::optional<std::string> value) const { thread_corr_id() = std::move(value); }

void set_corr_id(std::optional<std::string> value) { corr_id_var.set(std::move(value)); }

Logger& default_logger() {
  return logging::logger::get_logger("core.database.data_services.data_svc_common");
}

std::string shorten_repr(std::string repr) {
  // Code point 120, counted from zero, exists only in a text of at least 121. A form of exactly
  // 120 therefore stays whole, while one of 121 becomes 117 plus three dots, again 120.
  if (offset_of_code_point(repr, kMaxChars) == std::string::npos) return repr;
  repr.resize(offset_of_code_point(repr, kKeptChars));
  repr += "...";
  return repr;
}

std::string shorten(const value::Value& x) { return shorten_repr(value::repr(x)); }

CallArgs& CallArgs::mapping(const value::Dict& values) {
  // Text keys are taken as they are; str turns other keys into names.
  for (const auto& [key, v] : values) kwargs.emplace_back(key.is_text() ? key.as_text() : value::str(key), value::repr(v));
  return *this;
}

std::vector<std::string> _safe_args(const std::vector<std::string>& reprs) {
  std::vector<std::string> out;
  out.reserve(reprs.size());
  for (const auto& r : reprs) out.push_back(shorten_repr(r));
  return out;
}

std::vector<std::pair<std::string, std::string>> _safe_kwargs(
    const std::vector<std::pair<std::string, std::string>>& reprs) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(reprs.size());
  for (const auto& [k, r] : reprs) out.emplace_back(k, _safe_args({r}).front());
  return out;
}

namespace detail {

std::string enter_line(const std::string& label, const std::optional<std::string>& cid, const CallArgs& args) {
  std::vector<value::Value> items;
  // The forms are already text, so the outer repr quotes them: the integer 7 arrives as 7 and is
  // printed as ('7',).
  for (auto& s : _safe_args(args.args)) items.emplace_back(std::move(s));
  value::Dict kwargs;
  for (auto& [k, s] : _safe_kwargs(args.kwargs)) kwargs.set(value::Value(k), value::Value(std::move(s)));
  return "enter " + label + " corr_id=" + (cid ? *cid : std::string("None")) +
         " args=" + value::repr(value::Value::tuple(std::move(items))) +
         " kwargs=" + value::repr(value::Value::dict(std::move(kwargs)));
}

std::string end_line(const char* word, const std::string& label, const std::optional<std::string>& cid,
                     double duration_ms) {
  // snprintf cuts off at the buffer's size instead of writing past it.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", duration_ms);
  return std::string(word) + " " + label + " corr_id=" + (cid ? *cid : std::string("None")) +
         " duration_ms=" + buffer;
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace detail

}  // namespace core::database::data_services::call_logging
