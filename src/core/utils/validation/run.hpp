#pragma once

// The state of one validation run: the validation context, how the input was
// given, the location of the value being validated and the entries found so
// far. A run belongs to the thread that validates; validators receive a
// read-only view of it (`ValidationInfo`).
//
// Validators of the program report a failure by throwing: a ValueError
// becomes a `value_error` entry at the current location, an AssertionError
// an `assertion_error` entry ("Assertion failed, " and its message), a
// ValidationError has its entries merged under the current location; any
// other error passes through the validation unchanged. Nothing throws on the
// success path.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/validation/errors.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

class Run {
 public:
  Run(const value::Value* context, InputKind kind) : context_(context), kind_(kind) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The validation context; nullptr when the caller gave none.
  const value::Value* context() const noexcept { return context_; }
  InputKind kind() const noexcept { return kind_; }
  bool json() const noexcept { return kind_ == InputKind::json; }

  // Location. `key` must outlive the run (field names, input keys).
  void push(std::string_view key) { loc_.push_back({key, 0, false}); }
  void push(std::int64_t index) { loc_.push_back({{}, index, true}); }
  // A key whose text the run keeps.
  void push_owned(std::string key) {
    owned_.push_back(std::move(key));
    loc_.push_back({owned_.back(), 0, false});
  }
  void pop() noexcept { loc_.pop_back(); }
  Loc loc() const;

  // Records an entry at the current location (standard message).
  void fail(std::string type, const value::Value& input, ErrorContext ctx = {});
  // With a message of its own.
  void fail_message(std::string type, std::string msg, const value::Value& input, ErrorContext ctx = {});
  // A ValueError raised by a validator (kept in the entry as `raised`).
  void fail_value_error(const std::string& message, const value::Value& input,
                        std::exception_ptr raised = nullptr);
  // A ValidationError raised by a validator: its entries under the current location.
  void merge(const ValidationError& error);

  std::size_t error_count() const noexcept { return errors_.size(); }
  std::vector<ErrorEntry>& errors() noexcept { return errors_; }
  // Drops the entries recorded after `count` (union members that lost).
  void truncate(std::size_t count) { errors_.resize(count); }

  // The field whose value is being validated (empty outside a field).
  std::string_view field_name() const noexcept { return field_; }
  std::string_view set_field_name(std::string_view name) noexcept {
    const std::string_view previous = field_;
    field_ = name;
    return previous;
  }

  // Nesting depth of records and containers, bounded against runaway input.
  std::size_t depth = 0;

  // The fields that the records validated so far set, nested records
  // included; absent until a record is validated. A smart union of records
  // prefers the member that sets the most.
  std::optional<std::size_t> fields_set_count;
  void add_fields_set(std::size_t n) { fields_set_count = fields_set_count.value_or(0) + n; }

 private:
  struct Segment {
    std::string_view key;
    std::int64_t index;
    bool is_index;
  };
  const value::Value* context_;
  InputKind kind_;
  std::string_view field_;
  std::vector<Segment> loc_;
  std::deque<std::string> owned_;
  std::vector<ErrorEntry> errors_;
};

// Scoped location element.
class LocGuard {
 public:
  LocGuard(Run& run, std::string_view key) : run_(run) { run.push(key); }
  LocGuard(Run& run, std::int64_t index) : run_(run) { run.push(index); }
  ~LocGuard() { run_.pop(); }
  LocGuard(const LocGuard&) = delete;
  LocGuard& operator=(const LocGuard&) = delete;

 private:
  Run& run_;
};

// What a validator of the program sees of the run.
class ValidationInfo {
 public:
  ValidationInfo(const Run& run, std::string_view field_name) : run_(run), field_name_(field_name) {}
  // The validation context; nullptr when the caller gave none.
  const value::Value* context() const noexcept { return run_.context(); }
  // The context when it is a dict, else nullptr.
  const value::Dict* context_dict() const;
  InputKind input_kind() const noexcept { return run_.kind(); }
  // The field being validated; empty for a validator of the whole record.
  std::string_view field_name() const noexcept { return field_name_; }

 private:
  const Run& run_;
  std::string_view field_name_;
};

// Runs `f`, turning the failures of a validator into entries of `run` (at the
// current location, input `input`). True when `f` returned normally.
template <class F>
bool guarded(Run& run, const value::Value& input, F&& f) {
  try {
    f();
    return true;
  } catch (const ValidationError& e) {
    run.merge(e);
  } catch (const ValueError& e) {
    run.fail_value_error(e.message(), input, std::current_exception());
  } catch (const AssertionError& e) {
    run.fail("assertion_error", input, {{"error", value::Value(e.message())}});
  }
  return false;
}

}  // namespace core::utils::validation
