// The launcher's state file and the hash cache that spares unchanged files a re-read.
#include "core/text.hpp"
#include "patch/patcher.hpp"
#include "platform/fs.hpp"
#include "platform/sha256.hpp"

namespace ql {

std::string Patcher::stateFile() const {
  return platform::joinPath(platform::joinPath(root, "launcher"), "state.json");
}

void Patcher::loadState() {
  state = State{};
  auto text = platform::readFile(stateFile());
  if (!text) return;
  // All or nothing: a damaged file leaves every default in place; nothing is reported.
  (void)json::decode(*text, state);
}

Status Patcher::saveState() {
  const std::string path = stateFile();
  if (auto made = platform::makeDirs(platform::parentPath(path)); !made) return made;
  // A temporary sibling renamed over the old file: a crash or a full disk mid-write must not
  // leave half a state file (losing the language and the whole cache).
  return platform::writeFileReplacing(path, json::encode(state, 2));
}

Result<std::string> Patcher::fileHash(const std::string& key, const std::string& path) {
  auto info = platform::statFile(path);
  if (!info) return std::unexpected(info.error());
  if (!info->has_value()) return fail("stat " + path + ": no such file");
  const platform::FileInfo& now = **info;

  if (auto it = state.Hashes.find(key); it != state.Hashes.end()) {
    const cachedHash& cached = it->second;
    if (cached.Size == now.size && cached.ModTime == now.modTimeNs) return cached.SHA256;
  }
  auto digest = hashFile(path);
  if (!digest) return digest;
  // The metadata from before the read: a file changed while hashed is hashed again next time.
  state.Hashes.insert_or_assign(key, cachedHash{now.size, now.modTimeNs, *digest});
  return digest;
}

}  // namespace ql
