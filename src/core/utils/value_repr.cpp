// The text forms of values: Python's `repr` and `str`.

#include "core/utils/value.hpp"

#include <charconv>
#include <limits>

#include "core/utils/pynumber.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

namespace {

// --- text forms --------------------------------------------------------------

constexpr std::size_t kMaxIntDigits = 4300;

void append_int(std::string& out, std::int64_t i) {
  // The longest int64 takes 20 characters with its sign, so to_chars always has room and its error
  // code needs no check.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, i);
  out.append(buffer, r.ptr);
}

void append_big(std::string& out, const BigInt& i) {
  // 10**4300 has 14285 bits: a longer value has too many digits to count.
  constexpr std::size_t kMaxIntBits = 14285;
  // The bit test comes first, as it spares the digit count for huge values. At exactly 14285 bits
  // a number may have 4300 or 4301 digits, so there the count decides.
  if (i.bit_length() > kMaxIntBits || i.digit_count() > kMaxIntDigits) {
    throw ValueError(
        "Exceeds the limit (4300 digits) for integer string conversion; use sys.set_int_max_str_digits() to "
        "increase the limit");
  }
  out += i.to_string();
}

// Asks for the payload of a value printed soon: a large value is printed at
// the speed at which its parts arrive from memory.
void prefetch(const Value& v) noexcept {
#if defined(__GNUC__)
  // Values held inline have no payload, so there is nothing to fetch.
  if (const Heap* h = ValueInternals::heap(v)) __builtin_prefetch(h);
#else
  (void)v;
#endif
}

void append_items(std::string& out, const std::vector<Value>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The next element is requested while this one is being printed.
    if (i + 1 < items.size()) prefetch(items[i + 1]);
    if (i != 0) out += ", ";
    append_repr(out, items[i]);
  }
}

void append_set_items(std::string& out, const Set& s) {
  out.push_back('{');
  bool first = true;
  for (const Value& item : s) {
    if (!first) out += ", ";
    first = false;
    append_repr(out, item);
  }
  out.push_back('}');
}

void append_dict(std::string& out, const Dict& d) {
  out.push_back('{');
  bool first = true;
  const auto& items = d.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& [key, value] = items[i];
    if (i + 1 < items.size()) {
      prefetch(items[i + 1].first);
      prefetch(items[i + 1].second);
    }
    if (!first) out += ", ";
    first = false;
    append_repr(out, key);
    out += ": ";
    append_repr(out, value);
  }
  out.push_back('}');
}

}  // namespace

// Appends to out and calls itself for nested values. Each container case holds a DepthGuard until
// it returns, so the count is the number of containers open on this thread. When something throws,
// out keeps the part already written.
void append_repr(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::none:
      out += "None";
      return;
    case Kind::boolean:
      out += v.as_bool() ? "True" : "False";
      return;
    case Kind::integer:
      if (v.is_big_int()) {
        append_big(out, payload<BigInt>(v));
      } else {
        append_int(out, ValueInternals::small_int(v));
      }
      return;
    case Kind::floating: {
      char buffer[pynumber::kFloatReprMax];
      out.append(buffer, pynumber::write_float_repr(v.as_float(), buffer));
      return;
    }
    case Kind::text:
      append_py_repr(out, v.as_text());
      return;
    case Kind::bytes:
      append_py_repr_bytes(out, v.as_bytes());
      return;
    case Kind::list: {
      DepthGuard guard(kInRepr);
      out.push_back('[');
      append_items(out, v.as_sequence());
      out.push_back(']');
      return;
    }
    case Kind::tuple: {
      DepthGuard guard(kInRepr);
      const auto& items = v.as_sequence();
      out.push_back('(');
      append_items(out, items);
      // One element needs the comma, as in (1,), since (1) is just a bracketed value in Python;
      // the empty tuple stays ().
      if (items.size() == 1) out.push_back(',');
      out.push_back(')');
      return;
    }
    case Kind::dict: {
      DepthGuard guard(kInRepr);
      append_dict(out, v.as_dict());
      return;
    }
    case Kind::mappingproxy: {
      DepthGuard guard(kInRepr);
      out += "mappingproxy(";
      append_dict(out, v.as_dict());
      out.push_back(')');
      return;
    }
    case Kind::set: {
      DepthGuard guard(kInRepr);
      // Empty braces would read as an empty dict.
      if (v.as_set().empty()) {
        out += "set()";
      } else {
        append_set_items(out, v.as_set());
      }
      return;
    }
    case Kind::frozenset: {
      DepthGuard guard(kInRepr);
      out += "frozenset(";
      // Gives frozenset() when empty and frozenset({1, 2}) otherwise.
      if (!v.as_set().empty()) append_set_items(out, v.as_set());
      out.push_back(')');
      return;
    }
    case Kind::date:
      out += datetime::repr(v.as_date());
      return;
    case Kind::datetime:
      out += datetime::repr(v.as_datetime());
      return;
    case Kind::time:
      out += datetime::repr(v.as_time());
      return;
    case Kind::uuid:
      out += uuid::repr(v.as_uuid());
      return;
    case Kind::decimal:
      out += v.as_decimal().repr();
      return;
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      // Gives the form <Color.RED: 1>, with the value in its own repr.
      out.push_back('<');
      out += m.type->name();
      out.push_back('.');
      out += m.name();
      out += ": ";
      append_repr(out, m.value());
      out.push_back('>');
      return;
    }
    case Kind::object: {
      // A record's repr may come back here for its fields; the per-thread depth carries on through
      // that call.
      DepthGuard guard(kInRepr);
      out += v.as_object().repr();
      return;
    }
  }
}

// Differs from append_repr only for the outermost value. Elements of containers are still printed
// by repr, so the text a prints bare, but a list holding it prints as ['a'].
void append_str(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::text:
      out += v.as_text();
      return;
    case Kind::mappingproxy: {
      // str() of a mapping view is str() of the mapping it shows.
      DepthGuard guard(kInRepr);
      append_dict(out, v.as_dict());
      return;
    }
    case Kind::date:
      out += datetime::isoformat(v.as_date());
      return;
    case Kind::datetime:
      out += datetime::str(v.as_datetime());
      return;
    case Kind::time:
      out += datetime::isoformat(v.as_time());
      return;
    case Kind::uuid:
      out += uuid::to_string(v.as_uuid());
      return;
    case Kind::decimal:
      out += v.as_decimal().str();
      return;
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      // These two bases print as their value; str_mixin and plain members print as Color.RED.
      if (m.type->base() == EnumBase::str_enum || m.type->base() == EnumBase::int_enum) {
        append_str(out, m.value());
      } else {
        out += m.type->name();
        out.push_back('.');
        out += m.name();
      }
      return;
    }
    case Kind::object: {
      DepthGuard guard(kInRepr);
      out += v.as_object().str();
      return;
    }
    default:
      append_repr(out, v);
      return;
  }
}

namespace {

// Long texts are written into a per-thread buffer that keeps its room between
// calls, then copied out once: growing a fresh text of a megabyte costs more
// than writing it. A record's repr may call repr again: that inner call
// writes into a text of its own.
template <typename Append>
std::string write_text(const Value& v, Append&& append) {
  thread_local std::string scratch;
  thread_local bool busy = false;
  // While busy is set, an outer call is still writing into scratch, and clearing it here would
  // destroy that text. Kinds that are not containers, records among them, skip the buffer as well.
  if (busy || !is_container(v.kind())) {
    std::string out;
    append(out, v);
    return out;
  }
  // The destructor also runs when append throws, for example at the depth bound; otherwise busy
  // would stay set and this thread would never use the buffer again.
  struct Release {
    ~Release() {
      busy = false;
      constexpr std::size_t kKeptRoom = std::size_t{4} << 20;
      // Clearing alone keeps the room, so a buffer grown beyond 4 MiB is swapped for an empty one
      // to give its memory back.
      if (scratch.capacity() > kKeptRoom) std::string().swap(scratch);
      scratch.clear();
    }
  } release;
  busy = true;
  scratch.clear();
  append(scratch, v);
  // A copy on purpose: moving would hand the buffer's room to the caller. It is made before
  // release clears scratch.
  return std::string(scratch);
}

}  // namespace

std::string repr(const Value& v) {
  return write_text(v, [](std::string& out, const Value& x) { append_repr(out, x); });
}

std::string str(const Value& v) {
  // A text is its own str, so it is copied directly.
  if (v.is_text()) return v.as_text();
  return write_text(v, [](std::string& out, const Value& x) { append_str(out, x); });
}

}  // namespace core::utils::value
