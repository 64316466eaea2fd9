/*
 * Declares the decoded form of the patch server's manifest and the records inside it. Each
 * struct's jsonFields returns a tuple of json::field entries binding a JSON key to a member, which
 * the reader in core/json uses to fill the struct; FetchManifest decodes a whole Manifest this
 * way. Groups maps a group name such as "base", "core", "seed" or "lang/<id>" to its file entries.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.hpp"

namespace ql {

struct LauncherInfo {
  std::string Version;
  std::string Path;
  std::string SHA256;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("version", &LauncherInfo::Version),
                      json::field("path", &LauncherInfo::Path),
                      json::field("sha256", &LauncherInfo::SHA256)};
  }
};

struct Language {
  std::string ID;
  std::string Label;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("id", &Language::ID), json::field("label", &Language::Label)};
  }
};

// Path is a manifest path, passed through safePath before any local use; Size is the byte count
// behind download totals and resume checks; SHA256 is compared as text with the hex digest of the
// received bytes.
struct FileEntry {
  std::string Path;
  std::int64_t Size = 0;
  std::string SHA256;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("path", &FileEntry::Path), json::field("size", &FileEntry::Size),
                      json::field("sha256", &FileEntry::SHA256)};
  }
};

struct NewsItem {
  std::string Title;
  std::string Date;
  std::string URL;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("title", &NewsItem::Title), json::field("date", &NewsItem::Date),
                      json::field("url", &NewsItem::URL)};
  }
};

// The patch server's description of what to install. Never changed once decoded.
struct Manifest {
  std::string Version;
  LauncherInfo Launcher;
  std::vector<Language> Languages;
  // A miss through group() returns one shared static empty vector, so callers can loop over any
  // name without checking first.
  std::map<std::string, std::vector<FileEntry>> Groups;
  std::optional<std::vector<NewsItem>> News;  // nullopt: the manifest gave none
  // removeStale deletes these only when they are not also in "core" or the chosen language group,
  // and only when those known paths number at least 10.
  std::vector<std::string> Removed;

  static constexpr auto jsonFields() {
    return std::tuple{json::field("version", &Manifest::Version),
                      json::field("launcher", &Manifest::Launcher),
                      json::field("languages", &Manifest::Languages),
                      json::field("groups", &Manifest::Groups),
                      json::field("news", &Manifest::News),
                      json::field("removed", &Manifest::Removed)};
  }

  // The entries of a group; empty when the group is absent.
  const std::vector<FileEntry>& group(const std::string& name) const;
};

}  // namespace ql
