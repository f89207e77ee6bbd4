/*
 * Computes SHA-256 through OpenSSL's EVP interface: the constructor starts the context, update
 * feeds it and digest finishes it.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "core/platform/sha256.hpp"

namespace core::platform {

struct Sha256::Impl {
  EVP_MD_CTX* ctx = nullptr;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  // Impl already owns the context, so a throw below still frees it.
  impl_->ctx = EVP_MD_CTX_new();
  if (impl_->ctx == nullptr || EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  if (size != 0 && EVP_DigestUpdate(impl_->ctx, data, size) != 1) {
    throw std::runtime_error("SHA-256 update failed");
  }
}

// Call once, after the last update; the finished context takes no more data.
std::array<std::uint8_t, 32> Sha256::digest() {
  std::array<std::uint8_t, 32> out{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &length) != 1 || length != out.size()) {
    throw std::runtime_error("SHA-256 final failed");
  }
  return out;
}

}  // namespace core::platform
