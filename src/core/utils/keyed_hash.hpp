#pragma once

// Keyed hashing for every index over keys that outside input chooses (dict
// and set keys, submitted UUIDs, stored primary keys read from a file):
// SipHash-1-3, as Python salts its text hashes, under a key of 16 random
// bytes drawn from the operating system once per process, on first use. A
// sender who does not know the key cannot choose keys that collide, so such
// an index stays linear whatever it is given. Hash values differ from one
// process to the next: none is ever stored or sent. Any number of threads
// may hash at once (the key is drawn under a one-time initialisation).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core::utils::keyed_hash {

struct Key {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// The process's key. Throws OSError when the random source fails.
const Key& process_key();

// SipHash with `C` rounds per word and `D` at the end over a run of 64-bit
// words (SipHash<2, 4> over the little-endian words of a message is the
// published SipHash-2-4; the bytes form below pads the tail as it does).
template <int C, int D>
class SipHash {
 public:
  explicit SipHash(const Key& key) noexcept
      : v0_(key.k0 ^ 0x736f6d6570736575ULL),
        v1_(key.k1 ^ 0x646f72616e646f6dULL),
        v2_(key.k0 ^ 0x6c7967656e657261ULL),
        v3_(key.k1 ^ 0x7465646279746573ULL) {}

  void add(std::uint64_t word) noexcept {
    v3_ ^= word;
    for (int i = 0; i < C; ++i) round();
    v0_ ^= word;
    length_ += 8;
  }
  // The bytes as the published algorithm reads them; the hasher is spent
  // afterwards (call finish() next).
  void add_bytes_and_tail(std::string_view bytes) noexcept;
  std::uint64_t finish() noexcept {
    const std::uint64_t last = std::uint64_t{length_ & 0xff} << 56 | tail_;
    v3_ ^= last;
    for (int i = 0; i < C; ++i) round();
    v0_ ^= last;
    v2_ ^= 0xff;
    for (int i = 0; i < D; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept { return x << b | x >> (64 - b); }
  void round() noexcept {
    v0_ += v1_;
    v1_ = rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotl(v0_, 32);
    v2_ += v3_;
    v3_ = rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotl(v2_, 32);
  }
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

template <int C, int D>
void SipHash<C, D>::add_bytes_and_tail(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | p[at + static_cast<std::size_t>(i)];
    add(word);
  }
  std::uint64_t tail = 0;
  for (std::size_t i = n; i > at; --i) tail = tail << 8 | p[i - 1];
  tail_ = tail;
  length_ += n - at;
}

// The hasher of the indexes: SipHash-1-3 under the process's key.
using Hasher = SipHash<1, 3>;

// SipHash-1-3 of the bytes under the process's key. Like the word form
// below, throws OSError only where the first use cannot draw the key.
std::uint64_t hash_bytes(std::string_view bytes);
// SipHash-1-3 of one word under the process's key: spreads a hash that
// outside input can choose (an int's, say) over an index's slots so that
// no one knows which slot it lands in.
std::uint64_t hash_word(std::uint64_t word);

}  // namespace core::utils::keyed_hash
