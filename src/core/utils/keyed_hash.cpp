/*
 * Hashes a byte run or a single word with the header's SipHash-1-3 under one random key shared by
 * the process.
 */
#include "core/utils/keyed_hash.hpp"

#include <cstring>

#include "core/platform/random.hpp"

namespace core::utils::keyed_hash {

const Key& process_key() {
  // If the random source throws, the static stays uninitialised and the next call draws again.
  static const Key key = [] {
    std::uint8_t bytes[16];
    platform::secure_random_bytes(bytes, sizeof bytes);
    Key k;
    std::memcpy(&k.k0, bytes, 8);
    std::memcpy(&k.k1, bytes + 8, 8);
    return k;
  }();
  return key;
}

std::uint64_t hash_bytes(std::string_view bytes) {
  Hasher h(process_key());
  h.add_bytes_and_tail(bytes);
  return h.finish();
}

std::uint64_t hash_word(std::uint64_t word) {
  Hasher h(process_key());
  h.add(word);
  return h.finish();
}

}  // namespace core::utils::keyed_hash
