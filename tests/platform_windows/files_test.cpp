// The file layer with Windows paths: backslashes, drive letters, names outside ASCII, files
// held open by another program, and file times.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "platform/windows/win_text.hpp"
#include "test_support/temp_dir.hpp"

namespace ql::platform {
namespace {

TEST(WindowsPaths, JoinAndSplit) {
  EXPECT_EQ(kPathSep, '\\');
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
  } cases[] = {
      {"C:\\Juegos\\Quillmoor\\data.grf", "C:\\Juegos\\Quillmoor", "data.grf"},
      {"C:\\data.grf", "C:\\", "data.grf"},
      {"C:\\Juegos\\", "C:\\Juegos", ""},
      {"C:/Juegos/mixed\\sep.txt", "C:/Juegos/mixed", "sep.txt"},
      {"relative.txt", ".", "relative.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(fileName(c.path), c.name) << c.path;
  }
  EXPECT_EQ(joinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(joinPath("C:\\Juegos", "x"), "C:\\Juegos\\x");
  EXPECT_EQ(joinPath("C:/Juegos/", "x"), "C:/Juegos/x");
}

TEST(WindowsFiles, NamesOutsideAsciiReachTheDiskAsUtf16) {
  test::TempDir dir;
  const std::string folder = dir.path("Año/Configuración");
  ASSERT_TRUE(makeDirs(folder));
  const std::string file = joinPath(folder, "ñandú €.txt");
  ASSERT_TRUE(writeFileReplacing(file, "contenido"));
  EXPECT_EQ(readFile(file).value_or(""), "contenido");

  // The name on disk is the right one in UTF-16, not the UTF-8 bytes read as a code page.
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(win::widen(joinPath(folder, "*.txt")).c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(std::wstring(found.cFileName), L"\u00f1and\u00fa \u20ac.txt");
}

TEST(WindowsFiles, RenameReplacesAndAppendContinuesOnDriveLetterPaths) {
  test::TempDir dir;
  ASSERT_EQ(dir.root()[1], ':') << dir.root();  // a drive-letter path, as players have
  dir.write("data.grf", "old content");
  dir.write("data.grf.part", "new");
  {
    auto part = File::open(dir.path("data.grf.part"), File::Mode::WriteAppend);
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->write("er", 2));
    ASSERT_TRUE(part->close());
  }
  ASSERT_TRUE(renameFile(dir.path("data.grf.part"), dir.path("data.grf")));
  EXPECT_EQ(dir.read("data.grf"), "newer");
  EXPECT_FALSE(dir.exists("data.grf.part"));
}

// Opens a file the way a running game holds its data: no sharing at all.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : h_(CreateFileW(win::widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { release(); }
  bool held() const { return h_ != INVALID_HANDLE_VALUE; }
  void release() {
    if (held()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

TEST(WindowsFiles, AFileHeldByAnotherProgramCannotBeReplacedOrDeleted) {
  test::TempDir dir;
  dir.write("data.grf", "in use");
  dir.write("data.grf.part", "fresh");
  HeldOpen game(dir.path("data.grf"));
  ASSERT_TRUE(game.held());

  auto removed = removeFile(dir.path("data.grf"));
  ASSERT_FALSE(removed);
  EXPECT_NE(removed.error().message().find(dir.path("data.grf")), std::string::npos)
      << removed.error().message();
  auto renamed = renameFile(dir.path("data.grf.part"), dir.path("data.grf"));
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(dir.exists("data.grf.part"));  // the complete partial file stays for later
  auto opened = File::open(dir.path("data.grf"), File::Mode::WriteTruncate);
  EXPECT_FALSE(opened);

  game.release();
  EXPECT_TRUE(renameFile(dir.path("data.grf.part"), dir.path("data.grf")));
  EXPECT_EQ(dir.read("data.grf"), "fresh");
}

TEST(WindowsFiles, OurOwnHandlesDoNotLockTheFile) {
  // The launcher hashes and copies files the player may move or delete meanwhile: our
  // handle must not be the reason that fails.
  test::TempDir dir;
  dir.write("a.dll", "a");
  auto reading = File::open(dir.path("a.dll"), File::Mode::Read);
  ASSERT_TRUE(reading);
  EXPECT_TRUE(renameFile(dir.path("a.dll"), dir.path("moved.dll")));
  auto writing = File::open(dir.path("c.dll"), File::Mode::WriteTruncate);
  ASSERT_TRUE(writing);
  EXPECT_TRUE(File::open(dir.path("c.dll"), File::Mode::Read));
  EXPECT_TRUE(removeFile(dir.path("c.dll")));
}

TEST(WindowsFiles, ModificationTimeIsTheFileTimeSinceTheUnixEpoch) {
  test::TempDir dir;
  dir.write("state.json", "{}");
  HANDLE h = CreateFileW(win::widen(dir.path("state.json")).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::uint64_t ticks = 132223104000000000ull + 1234567;  // 2020-01-01 + 123.4567 ms
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);

  auto info = statFile(dir.path("state.json"));
  ASSERT_TRUE(info && *info);
  EXPECT_EQ((*info)->modTimeNs, 1577836800ll * 1000000000 + 123456700);
  EXPECT_EQ((*info)->size, 2);
  EXPECT_FALSE((*info)->isDirectory);

  auto folder = statFile(dir.root());
  ASSERT_TRUE(folder && *folder);
  EXPECT_TRUE((*folder)->isDirectory);
  // A missing file inside a missing folder is "nothing there", not an error.
  auto missing = statFile(dir.path("no/such/file"));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

}  // namespace
}  // namespace ql::platform
