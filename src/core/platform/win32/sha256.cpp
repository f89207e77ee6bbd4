/*
 * Computes SHA-256 through Windows CNG: the constructor opens the provider and a hash object,
 * update feeds it and digest finishes it. The hash object is created without the reusable flag, so
 * one Sha256 serves one message, with no update or second digest after digest.
 */
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "core/platform/sha256.hpp"

namespace core::platform {

struct Sha256::Impl {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Impl() {
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  if (BCryptOpenAlgorithmProvider(&impl_->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(impl_->alg, &impl_->hash, nullptr, 0, nullptr, 0, 0) != 0) {
    // impl_ is already built here, so its destructor closes a provider that did open.
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const UCHAR*>(data);
  while (size > 0) {
    // The API takes a 32-bit length, so larger input goes in pieces of at most 1 GiB.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (BCryptHashData(impl_->hash, const_cast<PUCHAR>(bytes), piece, 0) != 0) {
      throw std::runtime_error("SHA-256 update failed");
    }
    bytes += piece;
    size -= piece;
  }
}

std::array<std::uint8_t, 32> Sha256::digest() {
  std::array<std::uint8_t, 32> out{};
  if (BCryptFinishHash(impl_->hash, out.data(), static_cast<ULONG>(out.size()), 0) != 0) {
    throw std::runtime_error("SHA-256 final failed");
  }
  return out;
}

}  // namespace core::platform
