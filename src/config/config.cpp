/*
 * Decodes the compiled-in configuration and renames an older game executable to the configured
 * name.
 */
#include "config/config.hpp"

#include "core/text.hpp"
#include "platform/fs.hpp"

namespace ql {

Result<Config> decodeConfig(std::string_view text) {
  Config cfg;
  // The decode error is passed on unchanged.
  if (auto r = json::decode(text, cfg); !r) return std::unexpected(r.error());
  return cfg;
}

Result<Config> loadConfig() { return decodeConfig(embedded::configJson); }

void migrateExeName(const std::string& root, const Config& cfg) {
  const std::string target = platform::joinPath(root, cfg.ExeName);
  auto existing = platform::statFile(target);
  if (!existing || existing->has_value()) return;  // taken, or not even queryable
  for (const auto& legacy : cfg.LegacyExeNames) {
    // Skips empty names and names equal to ExeName apart from ASCII case; a failed rename moves on
    // to the next name.
    if (legacy.empty() || equalsIgnoreCase(legacy, cfg.ExeName)) continue;
    if (platform::renameFile(platform::joinPath(root, legacy), target)) return;
  }
}

}  // namespace ql
