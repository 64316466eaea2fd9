/*
 * Saves a shortcut for a launcher whose folder path holds a quote, a space and a dollar sign. It
 * then checks both .desktop entries, their 0755 mode and the written icon. The menu folder does
 * not exist beforehand, so the save has to create it.
 */
#include "install/linux/desktop_shortcut.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "install/test_config.hpp"

#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

TEST(LinuxShortcut, SavesAnExecutableEntryOnTheDesktopAndInTheMenu) {
  test::TempDir tmp;
  tmp.write("Escritorio/keep", "");  // the desktop folder exists; the menu folder does not
  const ShortcutPlaces places{.desktopDir = tmp.path("Escritorio"),
                              .applicationsDir = tmp.path("data/applications"),
                              .iconFile = tmp.path("data/tarnwick-launcher/icon.png")};
  const Config cfg = test::quillmoorConfig("Quill:moor");
  saveShortcut("/j/d'antes $x/Quillmoor/tarnwick-launcher", "/j/d'antes $x/Quillmoor", cfg, places);

  for (const char* entry :
       {"Escritorio/Quillmoor.desktop", "data/applications/Quillmoor.desktop"}) {
    const std::string text = tmp.read(entry);
    EXPECT_NE(text.find("\nName=Quill:moor\n"), std::string::npos) << text;
    // In Exec the path is quoted and $ becomes \\$ in the file, while Path keeps the raw text.
    EXPECT_NE(text.find("\nExec=\"/j/d'antes \\\\$x/Quillmoor/tarnwick-launcher\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nPath=/j/d'antes $x/Quillmoor\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=" + places.iconFile + "\n"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(::stat(tmp.path(entry).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << entry;
  }
  // A PNG file starts with one signature byte followed by "PNG", so bytes 1 to 3 are checked.
  EXPECT_EQ(tmp.read("data/tarnwick-launcher/icon.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace ql
