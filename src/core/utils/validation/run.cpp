#include "core/utils/validation/run.hpp"

namespace core::utils::validation {

Loc Run::loc() const {
  Loc out;
  out.reserve(loc_.size());
  for (const Segment& s : loc_) {
    if (s.is_index)
      out.emplace_back(s.index);
    else
      out.emplace_back(std::string(s.key));
  }
  return out;
}

void Run::fail(std::string type, const value::Value& input, ErrorContext ctx) {
  errors_.push_back(make_entry(std::move(type), loc(), input, std::move(ctx), kind_));
}

void Run::fail_message(std::string type, std::string msg, const value::Value& input, ErrorContext ctx) {
  ErrorEntry e;
  e.type = std::move(type);
  e.loc = loc();
  e.msg = std::move(msg);
  e.input = input;
  e.ctx = std::move(ctx);
  errors_.push_back(std::move(e));
}

void Run::fail_value_error(const std::string& message, const value::Value& input, std::exception_ptr raised) {
  fail("value_error", input, {{"error", value::Value(message)}});
  errors_.back().raised = std::move(raised);
}

void Run::merge(const ValidationError& error) {
  const Loc prefix = loc();
  for (const ErrorEntry& e : error.errors()) {
    ErrorEntry copy = e;
    // A standard message is worded for the input of this validation, as
    // pydantic renders the entries of an error raised inside a validator
    // ("Input should be an object" for JSON text).
    if (kind_ == InputKind::json && copy.msg == standard_message(copy.type, copy.ctx))
      copy.msg = standard_message(copy.type, copy.ctx, kind_);
    Loc full = prefix;
    full.insert(full.end(), e.loc.begin(), e.loc.end());
    copy.loc = std::move(full);
    errors_.push_back(std::move(copy));
  }
}

const value::Dict* ValidationInfo::context_dict() const {
  const value::Value* c = run_.context();
  if (c && c->is_dict()) return &c->as_dict();
  return nullptr;
}

}  // namespace core::utils::validation
