// Python's hashes of values: numbers modulo 2**61 - 1, keyed texts, cached
// hashes of texts, tuples, frozensets and big numbers.

#include "core/utils/value.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

namespace {

// --- hashing -----------------------------------------------------------------

constexpr std::uint64_t kHashModulus = (std::uint64_t{1} << 61) - 1;

// Python reserves -1 as the error result of a hash function, so -1 hashes as -2.
std::int64_t finish_hash(std::int64_t h) noexcept { return h == -1 ? -2 : h; }

// Python's hash of an int.
std::int64_t int_hash(std::int64_t n) noexcept {
  // Negating as unsigned also works for the lowest int64, whose magnitude 2**63 has no signed
  // form. That magnitude leaves the remainder 4, so its hash is -4.
  const std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  auto h = static_cast<std::int64_t>(magnitude % kHashModulus);
  return finish_hash(n < 0 ? -h : h);
}

// Python's hash of a float: the value modulo 2**61 - 1, so that a float equal
// to an int hashes as that int.
std::int64_t float_hash(double v) noexcept {
  if (std::isinf(v)) return v > 0 ? 314159 : -314159;
  if (std::isnan(v)) return 0;
  int e = 0;
  // Now v is m * 2**e with m at least 0.5 and below 1 in magnitude; a zero gives m = 0, skips the
  // loop and hashes as 0.
  double m = std::frexp(v, &e);
  int sign = 1;
  if (m < 0) {
    sign = -1;
    m = -m;
  }
  std::uint64_t x = 0;
  // Each round moves the next 28 bits of m into x, so the 53 bits of a double take at most two
  // rounds.
  while (m != 0.0) {
    // Since 2**61 leaves the remainder 1, rotating a 61-bit number left by 28 multiplies it by
    // 2**28 under the modulus.
    x = ((x << 28) & kHashModulus) | x >> (61 - 28);
    m *= 268435456.0;
    e -= 28;
    const auto y = static_cast<std::uint64_t>(m);
    m -= static_cast<double>(y);
    x += y;
    if (x >= kHashModulus) x -= kHashModulus;
  }
  // Brings the exponent into 0 to 60, as powers of two repeat every 61 steps. For 1.0 the loop
  // leaves x = 2**27 and e = -27; e becomes 34, and rotating by 34 gives 1, the hash of the int 1.
  e = e >= 0 ? e % 61 : 61 - 1 - ((-1 - e) % 61);
  x = ((x << e) & kHashModulus) | x >> (61 - e);
  return finish_hash(static_cast<std::int64_t>(x) * sign);
}

// Spreads inputs that lie close together, such as the day numbers of neighbouring dates, over the
// whole word.
std::size_t mix(std::size_t h) noexcept {
  auto x = static_cast<std::uint64_t>(h) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(x ^ (x >> 29));
}

std::size_t hash_impl(const Value& v);

// Needs a value with a heap payload. Relaxed order is enough, because threads that race here
// compute the same number and publish nothing else through it. A hash that really is 0 looks
// uncomputed and is worked out again on each call; if compute throws, nothing is stored.
template <typename Compute>
std::size_t cached_hash(const Value& v, Compute&& compute) {
  const Heap* heap = ValueInternals::heap(v);
  std::size_t h = heap->hash_cache.load(std::memory_order_relaxed);
  if (h != 0) return h;
  h = compute();
  heap->hash_cache.store(h, std::memory_order_relaxed);
  return h;
}

// Python's tuple hash (xxHash's lane mixing).
std::size_t tuple_hash(const std::vector<Value>& items) {
  constexpr std::uint64_t kPrime1 = 11400714785074694791ull;
  constexpr std::uint64_t kPrime2 = 14029467366897019727ull;
  constexpr std::uint64_t kPrime5 = 2870177450012600261ull;
  std::uint64_t acc = kPrime5;
  for (const Value& item : items) {
    acc += static_cast<std::uint64_t>(hash_impl(item)) * kPrime2;
    // Rotating and multiplying after each element makes the result depend on their order.
    acc = std::rotl(acc, 31);
    acc *= kPrime1;
  }
  acc += items.size() ^ (kPrime5 ^ 3527539ull);
  // All bits set is -1 as a signed number, which Python reserves.
  if (acc == ~std::uint64_t{0}) return 1546275796;
  return static_cast<std::size_t>(acc);
}

// Python's frozenset hash: independent of the order of the elements.
std::size_t frozenset_hash(const Set& s) {
  std::uint64_t h = 0;
  for (const Value& item : s) {
    const auto e = static_cast<std::uint64_t>(hash_impl(item));
    // XOR ignores order; each hash is scrambled first, so that regular patterns among the elements
    // do not simply cancel out.
    h ^= ((e ^ 89869747ull) ^ (e << 16)) * 3644798167ull;
  }
  h ^= (s.size() + 1) * 1927868237ull;
  h ^= (h >> 11) ^ (h >> 25);
  h = h * 69069u + 907133923ull;
  if (h == ~std::uint64_t{0}) h = 590923713ull;
  return static_cast<std::size_t>(h);
}

// Microseconds since midnight: 01:02:03.000004 gives 3723000004. The 60LL keeps the sum in 64
// bits, as a full day does not fit in 32.
std::int64_t clock_microseconds(const Time& t) noexcept {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000LL + t.microsecond;
}

[[noreturn]] void unhashable(const Value& v) { throw TypeError("unhashable type: '" + v.type_name() + "'"); }

std::size_t hash_impl(const Value& v) {
  switch (v.kind()) {
    case Kind::none:
      return 0x5f3759df;
    case Kind::boolean:
      // The same hashes as the ints 1 and 0.
      return v.as_bool() ? 1 : 0;
    case Kind::integer:
      // A small int is held inline and has no payload to cache a hash in.
      if (!v.is_big_int()) return static_cast<std::size_t>(int_hash(ValueInternals::small_int(v)));
      return cached_hash(v, [&] { return static_cast<std::size_t>(payload<BigInt>(v).py_hash()); });
    case Kind::floating:
      return static_cast<std::size_t>(float_hash(v.as_float()));
    case Kind::text:
    case Kind::bytes:
      return cached_hash(v, [&] { return text_hash(payload<std::string>(v)); });
    case Kind::tuple:
      return cached_hash(v, [&] {
        // The guard sits inside the computation, so a cached hash costs no depth, while nesting
        // beyond kMaxDepth throws RecursionError.
        DepthGuard guard(kInHash);
        return tuple_hash(v.as_sequence());
      });
    case Kind::frozenset:
      return cached_hash(v, [&] {
        DepthGuard guard(kInHash);
        return frozenset_hash(v.as_set());
      });
    case Kind::list:
    case Kind::dict:
    case Kind::set:
    case Kind::mappingproxy:
      // For a list inside a tuple, v is the list here, so the message names the inner type.
      unhashable(v);
    case Kind::date:
      return mix(static_cast<std::size_t>(datetime::days_from_civil(v.as_date())));
    case Kind::datetime: {
      const DateTime& dt = v.as_datetime();
      if (dt.time.utc_offset_seconds) return mix(static_cast<std::size_t>(datetime::unix_microseconds(dt)) ^ 0xA5);
      return mix(static_cast<std::size_t>(datetime::days_from_civil(dt.date) * 86400000000LL +
                                          clock_microseconds(dt.time)));
    }
    case Kind::time: {
      const Time& t = v.as_time();
      // Times with an offset are compared in UTC: 12:00 at +02:00 and 10:00 at +00:00 both give
      // 36000000000. An offset of zero still counts as an offset in the next line.
      const std::int64_t us = clock_microseconds(t) - std::int64_t{t.utc_offset_seconds.value_or(0)} * 1000000LL;
      return mix(static_cast<std::size_t>(us) ^ (t.utc_offset_seconds ? 0x3C : 0));
    }
    case Kind::uuid: {
      const auto& bytes = v.as_uuid().bytes;
      return static_cast<std::size_t>(
          keyed_hash::hash_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    case Kind::decimal:
      return cached_hash(v, [&] { return static_cast<std::size_t>(v.as_decimal().py_hash()); });
    case Kind::enum_member: {
      const EnumMember& m = v.as_enum();
      switch (m.type->base()) {
        case EnumBase::str_enum:
        case EnumBase::str_mixin:
        case EnumBase::int_enum:
          // The member hashes as its value, so either can find the other in a dict.
          return hash_impl(m.value());
        case EnumBase::plain:
          // The type's address keeps members of the same name in different enumerations apart; it
          // also ties the hash to this process.
          return mix(text_hash(m.name()) ^ reinterpret_cast<std::uintptr_t>(m.type));
      }
      return 0;
    }
    case Kind::object: {
      const auto h = v.as_object().hash();
      if (!h) unhashable(v);
      return *h;
    }
  }
  return 0;
}

}  // namespace

std::size_t hash(const Value& v) { return hash_impl(v); }

}  // namespace core::utils::value
