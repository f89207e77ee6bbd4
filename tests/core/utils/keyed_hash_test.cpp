// SipHash against its published vectors (2-4, key 00..0f over the messages
// 00, 00 01, ...), the 1-3 variant the indexes use over the same messages
// (as the reference algorithm computes it with one round per word and three
// at the end), and the process's key.

#include "core/utils/keyed_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace kh = core::utils::keyed_hash;

TEST(KeyedHash, SipHashMatchesItsVectors) {
  const kh::Key key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  struct Case {
    std::size_t length;
    std::uint64_t sip24, sip13;
  };
  const Case cases[] = {{0, 0x726fdb47dd0e0e31ULL, 0xabac0158050fc4dcULL},
                        {7, 0xab0200f58b01d137ULL, 0xd3927d989bb11140ULL},
                        {8, 0x93f5f5799a932462ULL, 0x369095118d299a8eULL},
                        {15, 0xa129ca6149be45e5ULL, 0xd320d86d2a519956ULL},
                        {63, 0x958a324ceb064572ULL, 0x9d199062b7bbb3a8ULL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message;
    for (std::size_t i = 0; i < c.length; ++i) message.push_back(static_cast<char>(i));
    kh::SipHash<2, 4> a(key);
    a.add_bytes_and_tail(message);
    EXPECT_EQ(a.finish(), c.sip24);
    kh::Hasher b(key);
    b.add_bytes_and_tail(message);
    EXPECT_EQ(b.finish(), c.sip13);
  }
  // Words given one at a time are the message's little-endian words.
  kh::SipHash<2, 4> words(key);
  words.add(0x0706050403020100ULL);
  EXPECT_EQ(words.finish(), 0x93f5f5799a932462ULL);
}

TEST(KeyedHash, TheProcessKeyIsDrawnOnceAndUsed) {
  const kh::Key& key = kh::process_key();
  EXPECT_EQ(&key, &kh::process_key());
  EXPECT_FALSE(key.k0 == 0 && key.k1 == 0);
  kh::Hasher h(key);
  h.add_bytes_and_tail("identifier");
  EXPECT_EQ(kh::hash_bytes("identifier"), h.finish());
  EXPECT_EQ(kh::hash_bytes("identifier"), kh::hash_bytes(std::string("identifier")));
  EXPECT_NE(kh::hash_word(1), kh::hash_word(2));
}

}  // namespace
