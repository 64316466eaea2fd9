// Block-by-block copying from a source with `Result<size_t> read(char*, size_t)` (a file or an
// HTTP body) into the caller's sinks, through one fixed buffer: no file is ever held whole.
#pragma once

#include <cstddef>
#include <memory>

#include "core/error.hpp"

namespace ql::stream {

// Large enough that per-block costs (calls, progress checks) vanish beside the bytes, small
// enough to stay in cache.
inline constexpr std::size_t kBlockSize = 256 * 1024;

// Reads `source` to its end, giving every block to `sink(const char*, size_t) -> Status`.
// Returns the first read or sink error.
template <class Source, class Sink>
Status pump(Source& source, Sink&& sink) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  for (;;) {
    auto n = source.read(buffer.get(), kBlockSize);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return ok;
    if (auto r = sink(buffer.get(), *n); !r) return r;
  }
}

}  // namespace ql::stream
