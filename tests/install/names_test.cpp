/*
 * Tests how install names and places are derived: the folder name from the title, Windows and XDG
 * places from an injected environment lookup, and the Spanish texts shown during install. fakeEnv
 * turns a map into an EnvLookup so no real environment is read. configTitled gives the test
 * configuration a chosen title.
 */
#include "install/names.hpp"

#include <gtest/gtest.h>

#include "install/test_config.hpp"

#include <map>

namespace ql {
namespace {

Config configTitled(std::string title) {
  return test::quillmoorConfig(std::move(title));
}

EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  // The map is moved into the lambda, so the returned lookup owns its variables; a missing name
  // gives nullopt.
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(FolderName, DropsReservedCharactersAndFallsBackToServerName) {
  // Reserved characters and surrounding ordinary or Unicode spaces are removed. A title that
  // leaves nothing, like the all-reserved or empty one, falls back to the server name "tarnwick".
  const std::pair<const char*, const char*> cases[] = {
      {"Quillmoor", "Quillmoor"},         {" <Quill:moor>? ", "Quillmoor"},
      {"Año \"Épico\" 2", "Año Épico 2"}, {"\u00A0Quillmoor\u3000", "Quillmoor"},
      {"<>:\"/\\|?* \t", "tarnwick"},     {"", "tarnwick"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(folderName(configTitled(title)), name) << title;
}

TEST(InstallPlaces, FollowWindowsConventions) {
  const Config cfg = configTitled("Quillmoor");
  auto places = windowsPlaces(
      cfg, fakeEnv({{"SystemDrive", "D:"}, {"LOCALAPPDATA", "C:\\Users\\Ana\\AppData\\Local"}}));
  EXPECT_EQ(places.launcherFile, "tarnwick-launcher.exe");
  EXPECT_EQ(places.rememberFile,
            "C:\\Users\\Ana\\AppData\\Local\\tarnwick-launcher\\install-dir.txt");
  // SystemDrive picks the drive of the preferred folder, while the fallback folder and the
  // remembered-folder file sit under LOCALAPPDATA.
  EXPECT_EQ(places.preferredDir, "D:\\Quillmoor");
  EXPECT_EQ(places.fallbackDir, "C:\\Users\\Ana\\AppData\\Local\\Quillmoor");

  // An empty or unset SystemDrive both give drive C:.
  EXPECT_EQ(windowsPlaces(cfg, fakeEnv({{"SystemDrive", ""}})).preferredDir, "C:\\Quillmoor");
  EXPECT_EQ(windowsPlaces(cfg, fakeEnv({})).preferredDir, "C:\\Quillmoor");
}

TEST(InstallPlaces, FollowXdgConventions) {
  const Config cfg = configTitled("Quillmoor");
  auto places = xdgPlaces(cfg, fakeEnv({{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data/ana"}}));
  EXPECT_EQ(places.launcherFile, "tarnwick-launcher");
  // The remembered file and the fallback folder sit under XDG_DATA_HOME, and the preferred folder
  // under HOME.
  EXPECT_EQ(places.rememberFile, "/data/ana/tarnwick-launcher/install-dir.txt");
  EXPECT_EQ(places.preferredDir, "/home/ana/Quillmoor");
  EXPECT_EQ(places.fallbackDir, "/data/ana/Quillmoor");

  // Unset, empty and relative values all mean the default.
  for (const char* dataHome : {"", "relative/share"}) {
    auto env = fakeEnv({{"HOME", "/home/ana"}, {"XDG_DATA_HOME", dataHome}});
    EXPECT_EQ(xdgPlaces(cfg, env).rememberFile,
              "/home/ana/.local/share/tarnwick-launcher/install-dir.txt");
  }
  EXPECT_EQ(xdgDataHome(fakeEnv({{"HOME", "/home/ana"}})), "/home/ana/.local/share");
}

TEST(InstallTexts, ReadAsThePlayerSeesThem) {
  const Config cfg = configTitled("Quillmoor");
  // The question names the title and proposed folder; Sí means install there and No means choose
  // another folder.
  EXPECT_EQ(installQuestionText(cfg, "C:\\Quillmoor"),
            "Quillmoor se va a instalar en:\n\nC:\\Quillmoor\n\nEl juego ocupa unos 5 GB.\n\n"
            "Sí: instalar ahí.\nNo: elegir otra carpeta.");
  EXPECT_EQ(notWritableText("D:\\x"), "No se puede escribir en\nD:\\x\n\nElige otra carpeta.");
  EXPECT_EQ(copyFailedText("D:\\x", "disco lleno"),
            "No se pudo copiar el lanzador a\nD:\\x\n\ndisco lleno");
  EXPECT_EQ(browseTitle(cfg),
            "Elige dónde instalar Quillmoor. Se creará una carpeta \"Quillmoor\" adentro.");
  // The title is shown as written, but the quoted folder name has the colon dropped, as folderName
  // does.
  EXPECT_EQ(browseTitle(configTitled("Quill:moor")),
            "Elige dónde instalar Quill:moor. Se creará una carpeta \"Quillmoor\" adentro.");
}

}  // namespace
}  // namespace ql
