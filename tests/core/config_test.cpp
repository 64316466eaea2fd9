/*
 * Checks the configuration compiled into the launcher, that malformed configuration text fails to
 * decode, and how migrateExeName renames a legacy game executable. Each migration case builds a
 * fresh temporary folder from its list of entries, runs the migration with a Config whose target
 * name is fixed, and then checks which entries must and must not exist.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

TEST(Config, CompiledInConfigurationDecodes) {
  auto cfg = loadConfig();
  ASSERT_TRUE(cfg) << cfg.error().message();
  EXPECT_EQ(cfg->ServerName, "tarnwick");
  EXPECT_EQ(cfg->ServerTitle, "Quillmoor");
  // The patch address is checked only against the site address, so the test holds for whatever
  // site the build carries.
  EXPECT_EQ(cfg->PatchURL, cfg->SiteURL + "/patch");
  EXPECT_EQ(cfg->ExeName, "Quillmoor.exe");
  ASSERT_EQ(cfg->LegacyExeNames.size(), 1u);
  EXPECT_EQ(cfg->LegacyExeNames[0], "tarnwick.exe");
}

TEST(Config, BrokenConfigurationIsAnError) {
  // Both inputs must fail: cut-off JSON, and a single string where a list of names is expected.
  EXPECT_FALSE(decodeConfig("{\"serverName\":"));
  EXPECT_FALSE(decodeConfig("{\"legacyExeNames\":\"tarnwick.exe\"}"));
}

struct MigrateCase {
  const char* name;
  std::vector<std::string> legacyNames;
  std::vector<std::string> present;  // files in the folder before; "dir:" marks a folder
  std::vector<std::string> after;    // files that must exist afterwards
  std::vector<std::string> gone;     // files that must not exist afterwards
};

TEST(Config, MigrateExeName) {
  const MigrateCase cases[] = {
      {"legacy renamed", {"tarnwick.exe"}, {"tarnwick.exe"}, {"Quillmoor.exe"}, {"tarnwick.exe"}},
      {"both present: untouched", {"tarnwick.exe"}, {"tarnwick.exe", "Quillmoor.exe"},
       {"tarnwick.exe", "Quillmoor.exe"}, {}},
      {"folder named like the target", {"tarnwick.exe"}, {"tarnwick.exe", "dir:Quillmoor.exe"},
       {"tarnwick.exe"}, {}},
#ifdef _WIN32
      // Names do not differ by case here: a file "QUILLMOOR.EXE" would be the target itself.
      {"empty and same-name entries skipped", {"", "QUILLMOOR.EXE", "old.exe"}, {"old.exe"},
       {"Quillmoor.exe"}, {"old.exe"}},
#else
      {"empty and same-name entries skipped", {"", "QUILLMOOR.EXE", "old.exe"},
       {"old.exe", "QUILLMOOR.EXE"}, {"Quillmoor.exe"}, {"old.exe"}},
#endif
      {"first found wins", {"missing.exe", "a.exe", "b.exe"}, {"a.exe", "b.exe"},
       {"Quillmoor.exe", "b.exe"}, {"a.exe"}},
      {"nothing to rename", {"tarnwick.exe"}, {}, {}, {"Quillmoor.exe"}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    for (const auto& f : c.present) {
      // An rfind at position 0 is a prefix test. "dir:Quillmoor.exe" makes a folder named
      // Quillmoor.exe, and any other entry becomes a file whose contents are its own name.
      if (f.rfind("dir:", 0) == 0)
        ASSERT_TRUE(platform::makeDirs(dir.path(f.substr(4))));
      else
        dir.write(f, f);
    }
    // Only the target and legacy names are set; the rest of the Config keeps its defaults.
    Config cfg;
    cfg.ExeName = "Quillmoor.exe";
    cfg.LegacyExeNames = c.legacyNames;
    migrateExeName(dir.root(), cfg);
    // The case name goes into each failure message because the loop has no SCOPED_TRACE.
    for (const auto& f : c.after) EXPECT_TRUE(dir.exists(f)) << c.name << ": " << f;
    for (const auto& f : c.gone) EXPECT_FALSE(dir.exists(f)) << c.name << ": " << f;
  }
}

}  // namespace
}  // namespace ql
