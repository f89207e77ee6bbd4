/*
 * Checks the SHA-256 code against fixed digests and checks its entry points against one another.
 * The one-shot function is pinned first by known vectors, and the streaming class and its raw
 * digest must then agree with it.
 */
#include "core/platform/sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

using core::platform::Sha256;
using core::platform::sha256_hex;

TEST(Sha256, KnownVectors) {
  struct Case {
    // A std::string carries its length, so the case of three bytes with a NUL in the middle is
    // hashed whole.
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.input), c.digest) << "input of " << c.input.size() << " bytes";
  }
}

// 1 MiB fed in uneven pieces (empty ones among them) gives the one-shot digest.
TEST(Sha256, StreamedInputEqualsOneShot) {
  std::string data(std::size_t{1} << 20, '\0');
  // A period of 251 doesn't divide the 64-byte block, so neighbouring blocks differ.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  const std::string expected = "631b84027d6b9e52b539c4e8373622d23032dfadc64d60af87339c9037e4f769";
  ASSERT_EQ(sha256_hex(data), expected);

  Sha256 h;
  std::size_t offset = 0;
  // Pieces run 0, 13, 104, 741, 5200, 36413 and so on, and the last is cut to what remains.
  for (std::size_t piece = 0; offset < data.size(); piece = (piece * 7 + 13) % 65537) {
    const std::size_t n = std::min(piece, data.size() - offset);
    h.update(data.data() + offset, n);
    offset += n;
  }
  // A null pointer with length zero must leave the digest unchanged.
  h.update(nullptr, 0);
  EXPECT_EQ(h.hex_digest(), expected);
}

TEST(Sha256, DigestIsRawFormOfHex) {
  Sha256 h;
  h.update(std::string_view("abc"));
  const auto raw = h.digest();
  EXPECT_EQ(core::platform::to_hex(raw.data(), raw.size()), sha256_hex("abc"));
  EXPECT_EQ(raw[0], 0xba);
  EXPECT_EQ(raw[31], 0xad);
}

}  // namespace
