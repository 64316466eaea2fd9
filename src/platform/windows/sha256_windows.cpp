// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <bcrypt.h>

#include <cstdlib>

#include "platform/sha256.hpp"

namespace ql::platform {

namespace {

// One provider for the whole process: opening it is the expensive part.
BCRYPT_ALG_HANDLE sha256Provider() {
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    // SHA-256 is part of every Windows; without it nothing of the launcher can work.
    if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) std::abort();
    return h;
  }();
  return provider;
}

BCRYPT_HASH_HANDLE newHash() {
  BCRYPT_HASH_HANDLE h = nullptr;
  if (BCryptCreateHash(sha256Provider(), &h, nullptr, 0, nullptr, 0, 0) < 0) std::abort();
  return h;
}

}  // namespace

struct Sha256::Impl {
  BCRYPT_HASH_HANDLE hash = newHash();
  ~Impl() { BCryptDestroyHash(hash); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (size > 0) {
    ULONG chunk = static_cast<ULONG>(size > (1u << 30) ? (1u << 30) : size);
    BCryptHashData(impl_->hash, bytes, chunk, 0);
    bytes += chunk;
    size -= chunk;
  }
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  BCryptFinishHash(impl_->hash, out.data(), static_cast<ULONG>(out.size()), 0);
  // A finished hash object cannot take more data: start a fresh one, as the Linux form does.
  BCryptDestroyHash(impl_->hash);
  impl_->hash = newHash();
  return out;
}

}  // namespace ql::platform
