/*
 * Exercises FetchManifest through the scripted client of PatcherFixture: how the manifest address
 * is built, which documents decode and to what, and that a failed fetch never replaces the
 * manifest a previous fetch stored. The `t=` value in every address comes from the fixture's fixed
 * wall clock, so the expected URLs can be written out whole.
 */
#include <gtest/gtest.h>

#include "patch/patcher_fixture.hpp"

namespace ql {
namespace {

using test::FakeReply;

class FetchManifestTest : public test::PatcherFixture {};

TEST_F(FetchManifestTest, AddressCarriesTheTimeAndIgnoresTrailingSlashes) {
  // With or without extra trailing slashes, the base collapses to a single "/" before
  // "manifest.json", so both addresses land on the same file key.
  for (const char* patchUrl : {"http://patch.test/patch", "http://patch.test/patch//"}) {
    patcher.cfg.PatchURL = patchUrl;
    http->files[manifestUrl()] = "{}";
    ASSERT_TRUE(patcher.FetchManifest());
    EXPECT_EQ(http->requests.back().url, "http://patch.test/patch/manifest.json?t=1704067200");
  }
}

TEST_F(FetchManifestTest, DecodesByTheReadingRules) {
  http->blockSize = 3;  // the document arrives in many small reads
  // The document tests several rules at once: unknown members are skipped, "Launcher" and "Groups"
  // match as well as lowercase names, a size of 5000000000 needs more than 32 bits, a null group
  // counts as empty, and text after the closing brace is never reached.
  http->files[manifestUrl()] = R"({
    "version": "1.2", "unknownMember": [1, 2],
    "Launcher": {"version": "2026.1", "path": "/bin/l.exe", "sha256": "ab"},
    "languages": [{"id": "es-cl", "label": "Español"}, {"id": "en", "label": "English"}],
    "Groups": {"base": [{"path": "data/a.grf", "size": 5000000000, "sha256": "cd"}],
               "core": null},
    "news": [{"title": "T", "date": "hoy"}],
    "removed": ["old.txt"]
  } trailing text that is never read)";
  auto got = patcher.FetchManifest();
  ASSERT_TRUE(got) << got.error().message();
  const Manifest& m = **got;
  EXPECT_EQ(m.Version, "1.2");
  EXPECT_EQ(m.Launcher.Path, "/bin/l.exe");
  ASSERT_EQ(m.Languages.size(), 2u);
  EXPECT_EQ(m.Languages[1].ID, "en");
  ASSERT_EQ(m.group("base").size(), 1u);
  EXPECT_EQ(m.group("base")[0].Size, 5000000000);
  EXPECT_TRUE(m.group("core").empty());
  // A group the document never names reads back as empty rather than failing.
  EXPECT_TRUE(m.group("seed").empty());
  ASSERT_TRUE(m.News);
  EXPECT_EQ((*m.News)[0].URL, "");
  EXPECT_EQ(m.Removed, std::vector<std::string>{"old.txt"});
  // A successful fetch stores its result, so manifest() hands back the very same object.
  EXPECT_EQ(patcher.manifest(), *got);
}

TEST_F(FetchManifestTest, FailuresKeepTheStoredManifest) {
  http->files[manifestUrl()] = R"({"version": "good"})";
  ASSERT_TRUE(patcher.FetchManifest());
  const auto stored = patcher.manifest();

  struct Case {
    const char* name;
    FakeReply reply;
    const char* error;  // exact text, or nullptr to only require a failure
  };
  // Each bad reply is scripted once and consumed by the single fetch that follows, so no case
  // leaks into the next one. The "size" cases show that only whole numbers are accepted.
  const Case cases[] = {
      {"404", {404, "{}"}, "manifest: HTTP 404"},
      {"fractional size", {200, R"({"groups": {"core": [{"path": "a", "size": 12.5}]}})"}, nullptr},
      {"size as text", {200, R"({"groups": {"core": [{"path": "a", "size": "12"}]}})"}, nullptr},
      {"object for a list", {200, R"({"languages": {}})"}, nullptr},
      {"empty body", {200, ""}, nullptr},
      {"not JSON", {200, "<html>"}, nullptr},
      {"refused", {.refuse = true}, nullptr},
      {"connection breaks mid-document",
       {200, R"({"version": "1.2", "news": [])", 10},
       "read: connection reset by peer"},
  };
  for (const auto& c : cases) {
    http->script[manifestUrl()].push_back(c.reply);
    auto got = patcher.FetchManifest();
    ASSERT_FALSE(got) << c.name;
    if (c.error) {
      EXPECT_EQ(got.error().message(), c.error) << c.name;
    }
    // Compared by identity against the object stored before the loop, not by content.
    EXPECT_EQ(patcher.manifest(), stored) << c.name;
  }
}

}  // namespace
}  // namespace ql
