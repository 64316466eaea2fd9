#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ql::platform {

// Streaming SHA-256 over the platform's crypto library.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t size);
  std::array<std::uint8_t, 32> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ql::platform
