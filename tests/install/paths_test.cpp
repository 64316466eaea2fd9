/*
 * Checks the lexical path rules for Windows and POSIX styles, the text helpers that fold case and
 * trim white space, and installInto, which uses them to turn a picked folder into the install
 * folder. Cleaning, joining and comparing work on the text alone, so these run on any host. The
 * shared constants kWindowsPaths and kPosixPaths are passed by reference, so both styles are
 * tested on every platform. Each table-driven test makes one call per row and tags a failure with
 * its input.
 */
#include "install/paths.hpp"

#include <gtest/gtest.h>

#include "install/test_config.hpp"

#include "config/config.hpp"
#include "install/install.hpp"

namespace ql {
namespace {

// One row: an input path and the exact text that clean must return for it.
struct CleanCase {
  const char* in;
  const char* out;
};

TEST(PathRules, CleansWindowsPathsLexically) {
  // Both slash kinds become backslashes, repeated separators collapse, and a trailing one is
  // dropped except on a root such as "D:\". ".." above a root is dropped ("C:\..\..\Quillmoor"
  // gives "C:\Quillmoor") but kept on a drive-relative or relative path ("C:Juegos\..\..\x" gives
  // "C:..\x"). Empty gives "." and a bare "C:" gives "C:.". The last row keeps its trailing space
  // and letters, so cleaning never trims.
  const CleanCase cases[] = {
      {"D:\\", "D:\\"},
      {"D:/", "D:\\"},
      {"d:/Juegos//Quillmoor/", "d:\\Juegos\\Quillmoor"},
      {"C:\\Quillmoor\\.\\sub\\..\\tarnwick-launcher.exe", "C:\\Quillmoor\\tarnwick-launcher.exe"},
      {"C:\\..\\..\\Quillmoor", "C:\\Quillmoor"},
      {"C:", "C:."},
      {"C:Juegos\\..\\..\\x", "C:..\\x"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"//server/share/Juegos/../x", "\\\\server\\share\\x"},
      {"Juegos\\..\\..\\x", "..\\x"},
      {"", "."},
      {"D:\\Juegos d'antes\\Año ", "D:\\Juegos d'antes\\Año "},
  };
  for (const auto& c : cases) EXPECT_EQ(kWindowsPaths.clean(c.in), c.out) << c.in;
}

// Under POSIX rules a backslash is an ordinary character, and a leading "//" collapses to "/",
// unlike the Windows share prefix.
TEST(PathRules, CleansPosixPathsLexically) {
  const CleanCase cases[] = {
      {"/", "/"},       {"//home//ana/./Quillmoor/", "/home/ana/Quillmoor"},
      {"/../x", "/x"},  {"a/../../b", "../b"},
      {"a\\b", "a\\b"}, {"", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(kPosixPaths.clean(c.in), c.out) << c.in;
}

TEST(PathRules, JoinsWithOneSeparator) {
  EXPECT_EQ(kWindowsPaths.join("D:\\", "Quillmoor"), "D:\\Quillmoor");
  EXPECT_EQ(kWindowsPaths.join("D:\\Juegos\\", "tarnwick-launcher.exe"),
            "D:\\Juegos\\tarnwick-launcher.exe");
  // No separator after a bare drive, since "C:\Quillmoor" would name a rooted path instead of one
  // relative to the drive.
  EXPECT_EQ(kWindowsPaths.join("C:", "Quillmoor"), "C:Quillmoor");  // relative to the drive
  EXPECT_EQ(kWindowsPaths.join("", "x"), "x");
  EXPECT_EQ(kPosixPaths.join("/home/ana/", "Quillmoor"), "/home/ana/Quillmoor");
}

// Both sides are cleaned before comparing, so "/" against "\" and "./" do not matter. Windows
// rules also fold case, non-ASCII letters included; POSIX rules compare bytes exactly.
TEST(PathRules, ComparesCaseInsensitivelyOnlyUnderWindowsRules) {
  EXPECT_TRUE(kWindowsPaths.samePath("C:\\QUILLMOOR\\Tarnwick-Launcher.EXE",
                                     "c:/quillmoor/./tarnwick-launcher.exe"));
  EXPECT_TRUE(kWindowsPaths.samePath("D:\\Juegos\\AÑO ÉPICO", "d:\\juegos\\año épico"));
  EXPECT_FALSE(kWindowsPaths.samePath("D:\\Juegos\\a", "D:\\Juegos\\b"));
  EXPECT_TRUE(kPosixPaths.samePath("/home/ana//Quillmoor/", "/home/ana/Quillmoor"));
  EXPECT_FALSE(kPosixPaths.samePath("/home/ana/Quillmoor", "/home/ana/QUILLMOOR"));
}

// Folding works on UTF-8 across Latin, Greek and Cyrillic letters: "×" has no lower case and
// stays, "İ" folds to a plain "i", and an invalid byte is copied through.
TEST(TextRules, FoldsCaseOfCommonScripts) {
  EXPECT_EQ(foldCase("ÀÉÎÕÜÑ×Ÿ"), "àéîõüñ×ÿ");
  EXPECT_EQ(foldCase("ĀĹŁŇŊŽİ"), "āĺłňŋži");
  EXPECT_EQ(foldCase("ΑΏЁЖ"), "αώёж");
  EXPECT_EQ(foldCase("a\xff"
                     "B"),
            "a\xff"
            "b");  // an invalid byte is kept
}

// No-break, ideographic and em spaces and the paragraph separator count as white space; an invalid
// byte at either end does not, so that string stays whole.
TEST(TextRules, TrimsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trimSpace("  C:\\Quillmoor\r\n"), "C:\\Quillmoor");
  EXPECT_EQ(trimSpace("\t\u00A0\u3000D:\\Juegos d'antes\u2003\u2029"), "D:\\Juegos d'antes");
  EXPECT_EQ(trimSpace(" \n "), "");
  EXPECT_EQ(trimSpace("\xff x \xff"), "\xff x \xff");
}

TEST(InstallInto, AddsTheInstallFolderUnlessThePickedFolderIsOne) {
  const Config cfg = test::quillmoorConfig();
  struct Case {
    const PathRules& rules;
    const char* picked;
    const char* folder;
  } cases[] = {
      {kWindowsPaths, "D:\\Juegos", "D:\\Juegos\\Quillmoor"},
      {kWindowsPaths, "D:\\Juegos\\QUILLMOOR", "D:\\Juegos\\QUILLMOOR"},
      {kWindowsPaths, "D:\\Juegos\\quillmoor\\", "D:\\Juegos\\quillmoor"},
      {kWindowsPaths, "D:\\", "D:\\Quillmoor"},
      {kWindowsPaths, "D:/Juegos d'antes/", "D:\\Juegos d'antes\\Quillmoor"},
      {kWindowsPaths, "\\\\server\\share", "\\\\server\\share\\Quillmoor"},
      {kPosixPaths, "/home/ana/Juegos", "/home/ana/Juegos/Quillmoor"},
      {kPosixPaths, "/home/ana/quillmoor/", "/home/ana/quillmoor"},
      {kPosixPaths, "/", "/Quillmoor"},
  };
  // The title folder is added unless the picked folder already ends in it, matched without regard
  // to case even under POSIX rules, as the "quillmoor" row shows. The result is cleaned, so a
  // trailing separator or forward slashes do not survive.
  for (const auto& c : cases) EXPECT_EQ(installInto(c.picked, cfg, c.rules), c.folder) << c.picked;
}

}  // namespace
}  // namespace ql
