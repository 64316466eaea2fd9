#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace ql {

namespace embedded {
extern const std::string_view configJson;  // the config.json text compiled in
}

// The configuration compiled into the launcher. A plain value, decoded once at start.
struct Config {
  std::string ServerName;
  std::string ServerTitle;
  std::string SiteURL;
  std::string PatchURL;
  std::string ExeName;
  std::vector<std::string> LegacyExeNames;

  static constexpr auto jsonFields() {
    return std::tuple{json::field("serverName", &Config::ServerName),
                      json::field("serverTitle", &Config::ServerTitle),
                      json::field("siteUrl", &Config::SiteURL),
                      json::field("patchUrl", &Config::PatchURL),
                      json::field("exeName", &Config::ExeName),
                      json::field("legacyExeNames", &Config::LegacyExeNames)};
  }
};

// The launcher's build version; "dev" marks a development build.
extern const std::string_view buildVersion;

Result<Config> decodeConfig(std::string_view text);
// Decodes the compiled-in configuration. A failure is fatal for the caller (exit status 2).
Result<Config> loadConfig();

// Renames the first legacy game executable found to ExeName, unless something already has
// that name. Reports nothing.
void migrateExeName(const std::string& root, const Config& cfg);

}  // namespace ql
