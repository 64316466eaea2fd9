// The install placement driven through a scripted desktop: every outcome of a start, with the
// boxes shown, the files copied and remembered, the shortcuts and the programs started.
#include <gtest/gtest.h>

#include "install/test_config.hpp"

#include <cctype>
#include <deque>
#include <filesystem>

#include "install/install.hpp"
#include "install/names.hpp"
#include "install/paths.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

// One message box as shown: its text and flags. The defaulted == lets a test compare the whole
// sequence of boxes at once.
struct Box {
  std::string text;
  std::uint32_t flags;
  bool operator==(const Box&) const = default;
};
// One recorded call. Shortcuts and starts store the target and working folder; copies store the
// source and the destination in the same two fields.
struct Call {
  std::string path;
  std::string workDir;
  bool operator==(const Call&) const = default;
};

// message() compares flags against this exact value to decide whether a box is the install
// question that takes a scripted answer.
constexpr std::uint32_t kQuestion = kBoxYesNoCancel | kBoxIconQuestion;
constexpr std::uint32_t kError = kBoxOk | kBoxIconError;

// Stands in for the desktop: every call is recorded in order, and answers and picks are taken
// front first, so a test scripts a whole dialog before calling settle.
class ScriptedDesktop : public InstallDesktop {
 public:
  std::deque<int> answers;                       // to the install question, in order
  std::deque<std::optional<std::string>> picks;  // of the folder browser, in order
  bool startWorks = true;
  std::optional<std::string> copyError;  // the copy writes half the file, then fails

  std::vector<Box> boxes;
  std::vector<std::string> browseTitles;
  std::vector<Call> shortcuts, starts, copies;

  // Error boxes are recorded and answered OK without using the script. Once the answers run out
  // the question returns 0, which settle treats like a box that was closed or never shown.
  int message(const std::string& text, std::uint32_t flags, const Config&) override {
    boxes.push_back({text, flags});
    if (flags != kQuestion) return kAnswerOk;
    if (answers.empty()) return 0;  // the box could not be shown
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // An exhausted pick list acts as a cancelled browser.
  std::optional<std::string> browseFolder(const std::string& title) override {
    browseTitles.push_back(title);
    if (picks.empty()) return std::nullopt;
    auto pick = picks.front();
    picks.pop_front();
    return pick;
  }
  void shortcut(const std::string& target, const std::string& workDir, const Config&) override {
    shortcuts.push_back({target, workDir});
  }
  // The call is recorded either way; startWorks decides only what settle is told.
  bool start(const std::string& program, const std::string& workDir) override {
    starts.push_back({program, workDir});
    return startWorks;
  }
  // Copies for real, creating the destination's folders first, so tests can read the installed
  // bytes. With copyError set it writes the first half of the source and then fails, which lets a
  // test check that settle removes the partial file.
  Status copyFile(const std::string& source, const std::string& dest) override {
    copies.push_back({source, dest});
    auto bytes = platform::readFile(source);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto made = platform::makeDirs(platform::parentPath(dest)); !made) return made;
    if (copyError) {
      (void)platform::writeFileReplacing(dest, bytes->substr(0, bytes->size() / 2));
      return fail(*copyError);
    }
    return platform::writeFileReplacing(dest, *bytes);
  }
};

// The variables that place the default install folder and the remembered-folder file.
#ifdef _WIN32
constexpr const char* kDefaultBaseVar = "SystemDrive";
constexpr const char* kDataVar = "LOCALAPPDATA";
#else
constexpr const char* kDefaultBaseVar = "HOME";
constexpr const char* kDataVar = "XDG_DATA_HOME";
#endif

// Each test gets its own temporary tree, with both place variables pointed into it and a
// downloaded launcher written under Descargas. The variables' earlier values are saved before
// being changed and restored in the destructor, so no test leaks them into the next.
class Settle : public testing::Test {
 protected:
  Settle() {
    for (const char* var : {kDefaultBaseVar, kDataVar})
      savedEnv_.emplace_back(var, platform::getEnv(var).value_or(""));
    // Must follow the saving loop above, or the saved values would be the temporary ones.
    pointEnvironmentAt(tmp.path("home"), tmp.path("data"));
    tmp.write("Descargas/instalar-quillmoor", "LAUNCHER BYTES");
  }
  ~Settle() override {
    for (const auto& [var, value] : savedEnv_) platform::setEnv(var, value);
  }

  void pointEnvironmentAt(const std::string& base, const std::string& data) {
    platform::setEnv(kDefaultBaseVar, base);
    platform::setEnv(kDataVar, data);
    // nativePlaces reads the variables when called, so places is recomputed on every change; a
    // test that moves the variables goes through here to keep places in step.
    places = nativePlaces(cfg);
  }
  // Paths under a regular file: no folder can be created there.
  void blockDefaultFolders() {
    // A regular file where folders are expected makes creating anything beneath it fail, so the
    // preferred folder, the fallback and the remembered-folder file are all blocked.
    tmp.write("blocker", "x");
    pointEnvironmentAt(tmp.path("blocker/home"), tmp.path("blocker/data"));
  }
  std::string launcherIn(const std::string& folder) const {
    return platform::joinPath(folder, places.launcherFile);
  }
  // Writes the text unchanged, leading and trailing white space included, so tests can check how
  // settle trims the remembered folder.
  void rememberText(const std::string& text) {
    (void)platform::makeDirs(platform::parentPath(places.rememberFile));
    ASSERT_TRUE(platform::writeFileReplacing(places.rememberFile, text));
  }
  // nullopt only when the file cannot be read; an empty file still yields a value.
  std::optional<std::string> remembered() const {
    auto text = platform::readFile(places.rememberFile);
    if (!text) return std::nullopt;
    return *text;
  }
  bool exists(const std::string& path) const {
    // statFile's error would throw from value(), failing the test; the inner optional tells
    // whether the path exists.
    return platform::statFile(path).value().has_value();
  }
  std::string question(const std::string& folder) const { return installQuestionText(cfg, folder); }

  test::TempDir tmp;
  const Config cfg = test::quillmoorConfig();
  InstallPlaces places;
  // Initialised from tmp; this works because members are initialised in declaration order and tmp
  // is declared above.
  const std::string exe = tmp.path("Descargas/instalar-quillmoor");
  ScriptedDesktop desktop;

 private:
  std::vector<std::pair<std::string, std::string>> savedEnv_;
};

TEST_F(Settle, RunsInAGameFolderWithoutAsking) {
  // Any one of these entries alone marks a game folder, and settle then returns false, meaning
  // keep running here, without a box or a start.
  for (const char* marker : {"data.grf", "data.grf.part", "Quillmoor.exe", "launcher/state.json"}) {
    test::TempDir game;
    game.write(marker, "");
    game.write("tarnwick-launcher", "x");
    EXPECT_TRUE(isGameFolder(game.root(), cfg)) << marker;
    EXPECT_FALSE(settle(game.path("tarnwick-launcher"), cfg, desktop)) << marker;
  }
  // A folder counts as a marker too.
  test::TempDir game;
  ASSERT_TRUE(platform::makeDirs(game.path("Quillmoor.exe")));
  EXPECT_TRUE(isGameFolder(game.root(), cfg));

  // Names that only resemble a marker, a different file in the launcher folder or another suffix
  // on the data file, do not count.
  test::TempDir other;
  other.write("launcher/other.json", "");
  other.write("data.grf.tmp", "");
  EXPECT_FALSE(isGameFolder(other.root(), cfg));

  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.starts.empty());
}

// Started as the installed copy itself: the remembered folder, once trimmed, matches its own
// folder, so settle runs here without asking.
TEST_F(Settle, RunsAsTheRememberedInstalledCopyBeforeTheGameArrives) {
  const std::string installDir = tmp.path("Juegos/Quillmoor");
  tmp.write("Juegos/Quillmoor/" + places.launcherFile, "LAUNCHER BYTES");
  // Plain, padded with spaces and CRLF, and trailed by a newline and tab: all three must be
  // trimmed to match.
  for (const std::string& text : {installDir, "  " + installDir + "\r\n", installDir + "\n\t "}) {
    rememberText(text);
    EXPECT_FALSE(settle(launcherIn(installDir), cfg, desktop)) << text;
  }
  // Another spelling of the same folder names the same copy.
  rememberText(tmp.path("Juegos/./Quillmoor/"));
  EXPECT_FALSE(settle(launcherIn(installDir), cfg, desktop));
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.starts.empty());
}

#ifdef _WIN32
// Windows rules compare without case, so the upper-cased remembered folder still names the running
// copy.
TEST_F(Settle, ComparesTheInstalledCopyWithoutRegardToCase) {
  const std::string installDir = tmp.path("Juegos\\Quillmoor");
  tmp.write("Juegos/Quillmoor/tarnwick-launcher.exe", "LAUNCHER BYTES");
  std::string upper = installDir;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  rememberText(upper);
  EXPECT_FALSE(settle(launcherIn(installDir), cfg, desktop));
  EXPECT_TRUE(desktop.starts.empty());
}
#else
TEST_F(Settle, RecognisesTheInstalledCopyThroughALinkedFolder) {
  // Started from its real folder while the remembered path runs through a link: taking the
  // copy for another one would make it start itself over and over.
  tmp.write("real/Quillmoor/tarnwick-launcher", "LAUNCHER BYTES");
  std::filesystem::create_directory_symlink(tmp.path("real"), tmp.path("linked"));
  rememberText(tmp.path("linked/Quillmoor"));
  EXPECT_FALSE(settle(tmp.path("real/Quillmoor/tarnwick-launcher"), cfg, desktop));
  EXPECT_TRUE(desktop.starts.empty());
  EXPECT_TRUE(desktop.boxes.empty());
}
#endif

// A launcher found in the remembered folder is started with that folder as working directory and
// settle returns true so this process ends; if the start fails it returns false and runs here.
// Neither path copies or asks.
TEST_F(Settle, HandsOverToTheRememberedCopyElsewhere) {
  const std::string installDir = tmp.path("Juegos d'antes/Quillmoor");
  tmp.write("Juegos d'antes/Quillmoor/" + places.launcherFile, "LAUNCHER BYTES");
  rememberText(" " + installDir + "\n");

  EXPECT_TRUE(settle(exe, cfg, desktop));
  desktop.startWorks = false;
  EXPECT_FALSE(settle(exe, cfg, desktop));  // cannot start it: run here

  const Call handOver{launcherIn(installDir), installDir};
  EXPECT_EQ(desktop.starts, (std::vector<Call>{handOver, handOver}));
  EXPECT_TRUE(desktop.boxes.empty());
  EXPECT_TRUE(desktop.copies.empty());
}

// A remembered folder with no launcher in it, or blank remembered text, is ignored and the
// question is asked as on a first run.
TEST_F(Settle, AsksAgainWhenTheRememberedFolderLostItsLauncher) {
  for (const std::string& text : {tmp.path("gone"), std::string("  \n")}) {
    rememberText(text);
    desktop.answers = {kAnswerCancel};
    EXPECT_TRUE(settle(exe, cfg, desktop)) << text;
    EXPECT_EQ(desktop.boxes.size(), 1u);
    EXPECT_EQ(desktop.boxes.back().flags, kQuestion);
    desktop.boxes.clear();
  }
  EXPECT_TRUE(desktop.starts.empty());
}

TEST_F(Settle, EndsWhenThePlayerGivesUp) {
  // Cancel, the box closed or not shown at all, an answer that is neither yes nor no.
  for (int answer : {kAnswerCancel, 0, kAnswerOk}) {
    ScriptedDesktop fresh;
    fresh.answers = {answer};
    EXPECT_TRUE(settle(exe, cfg, fresh)) << answer;
    EXPECT_EQ(fresh.boxes, (std::vector<Box>{{question(places.preferredDir), kQuestion}}));
    EXPECT_TRUE(fresh.copies.empty());
    EXPECT_TRUE(fresh.shortcuts.empty());
    EXPECT_TRUE(fresh.starts.empty());
  }
  // Nothing was installed, so no folder was remembered.
  EXPECT_FALSE(remembered());
}

// Yes installs into the preferred folder: one copy, the folder remembered, a desktop shortcut,
// then the copy is started and settle returns true.
TEST_F(Settle, InstallsIntoTheDefaultFolderOnYes) {
  desktop.answers = {kAnswerYes};
  EXPECT_TRUE(settle(exe, cfg, desktop));

  const std::string dir = places.preferredDir;
  const std::string target = launcherIn(dir);
  EXPECT_EQ(desktop.boxes, (std::vector<Box>{{question(dir), kQuestion}}));
  EXPECT_EQ(desktop.copies, (std::vector<Call>{{exe, target}}));
  EXPECT_EQ(platform::readFile(target).value(), "LAUNCHER BYTES");
  EXPECT_EQ(remembered(), dir);  // exactly the folder, no line break
  EXPECT_EQ(desktop.shortcuts, (std::vector<Call>{{target, dir}}));
  EXPECT_EQ(desktop.starts, (std::vector<Call>{{target, dir}}));
}

// Installation stays in place when the new copy cannot start; settle returns false so this copy
// keeps running.
TEST_F(Settle, RunsHereWhenTheInstalledCopyCannotStart) {
  desktop.answers = {kAnswerYes};
  desktop.startWorks = false;
  EXPECT_FALSE(settle(exe, cfg, desktop));
  EXPECT_EQ(remembered(), places.preferredDir);
  EXPECT_EQ(desktop.shortcuts.size(), 1u);
  EXPECT_EQ(desktop.starts.size(), 1u);
}

// No opens the browser; the title folder is added under the pick, and the typographic apostrophe
// and "ñ" survive into the copy, the remembered text and the shortcut.
TEST_F(Settle, InstallsIntoAPickedFolderOnNo) {
  desktop.answers = {kAnswerNo};
  desktop.picks = {tmp.path("Juegos d\u2019antes/Año")};
  EXPECT_TRUE(settle(exe, cfg, desktop));

  const std::string dir = tmp.path("Juegos d\u2019antes/Año/Quillmoor");
  const std::string target = launcherIn(dir);
  EXPECT_EQ(desktop.browseTitles, (std::vector<std::string>{browseTitle(cfg)}));
  EXPECT_EQ(desktop.copies, (std::vector<Call>{{exe, target}}));
  EXPECT_EQ(remembered(), dir);
  EXPECT_EQ(desktop.shortcuts, (std::vector<Call>{{target, dir}}));
  EXPECT_EQ(desktop.starts, (std::vector<Call>{{target, dir}}));
  // Computing the default created its folder; it stays behind, empty.
  EXPECT_TRUE(exists(places.preferredDir));
}

// Cancelling the browser leads back to the same question; the second answer, Cancel, ends it.
TEST_F(Settle, ReturnsToTheQuestionWhenTheBrowserIsCancelled) {
  desktop.answers = {kAnswerNo, kAnswerCancel};
  EXPECT_TRUE(settle(exe, cfg, desktop));
  const Box ask{question(places.preferredDir), kQuestion};
  EXPECT_EQ(desktop.boxes, (std::vector<Box>{ask, ask}));
  EXPECT_EQ(desktop.browseTitles.size(), 1u);
  EXPECT_TRUE(desktop.copies.empty());
}

// With the preferred folder blocked, defaultInstallDir falls back to the fallback folder and the
// question names it. Yes then fails the write check, shows the error box and opens the browser,
// which has no picks and so is cancelled, returning to the question.
TEST_F(Settle, ReportsAnUnwritableDefaultAndOpensTheBrowser) {
  blockDefaultFolders();
  // The preferred folder cannot be created, so the question offers the fallback, which
  // cannot be created either.
  const std::string dir = places.fallbackDir;
  EXPECT_EQ(defaultInstallDir(cfg), dir);
  desktop.answers = {kAnswerYes, kAnswerCancel};  // the browser is cancelled in between
  EXPECT_TRUE(settle(exe, cfg, desktop));
  EXPECT_EQ(desktop.boxes, (std::vector<Box>{{question(dir), kQuestion},
                                             {notWritableText(dir), kError},
                                             {question(dir), kQuestion}}));
  EXPECT_EQ(desktop.browseTitles.size(), 1u);
  EXPECT_TRUE(desktop.copies.empty());
}

// A pick under a regular file gives a blocked install folder: an error box names it, the question
// returns, and the second No picks a usable folder that is installed into.
TEST_F(Settle, ReportsAnUnwritablePickedFolderAndAsksAgain) {
  tmp.write("plain-file", "x");
  desktop.answers = {kAnswerNo, kAnswerNo};
  desktop.picks = {tmp.path("plain-file"), tmp.path("Juegos")};
  EXPECT_TRUE(settle(exe, cfg, desktop));

  const std::string blocked = tmp.path("plain-file/Quillmoor");
  const std::string dir = tmp.path("Juegos/Quillmoor");
  const Box ask{question(places.preferredDir), kQuestion};
  EXPECT_EQ(desktop.boxes, (std::vector<Box>{ask, {notWritableText(blocked), kError}, ask}));
  EXPECT_EQ(desktop.copies, (std::vector<Call>{{exe, launcherIn(dir)}}));
  EXPECT_EQ(remembered(), dir);
}

// A failed copy shows an error with the folder and the copy's own message, removes the
// half-written launcher, remembers nothing and creates no shortcut or start; settle still returns
// true.
TEST_F(Settle, LeavesNothingHalfInstalledWhenTheCopyFails) {
  desktop.answers = {kAnswerNo};
  desktop.picks = {tmp.path("Juegos")};
  desktop.copyError = "write: no space left on device";
  EXPECT_TRUE(settle(exe, cfg, desktop));

  const std::string dir = tmp.path("Juegos/Quillmoor");
  EXPECT_EQ(desktop.boxes.back(),
            (Box{copyFailedText(dir, "write: no space left on device"), kError}));
  EXPECT_FALSE(exists(launcherIn(dir)));  // the half copy is gone
  EXPECT_FALSE(remembered());
  EXPECT_TRUE(desktop.shortcuts.empty());
  EXPECT_TRUE(desktop.starts.empty());
}

// An existing launcher in the chosen folder is kept unchanged and started instead of copying over
// it; the folder is still remembered.
TEST_F(Settle, StartsALauncherAlreadyInTheChosenFolderWithoutOverwritingIt) {
  const std::string dir = tmp.path("Juegos/Quillmoor");
  tmp.write("Juegos/Quillmoor/" + places.launcherFile, "OLDER LAUNCHER");
  desktop.answers = {kAnswerNo};
  desktop.picks = {tmp.path("Juegos")};
  EXPECT_TRUE(settle(exe, cfg, desktop));

  EXPECT_TRUE(desktop.copies.empty());
  EXPECT_EQ(platform::readFile(launcherIn(dir)).value(), "OLDER LAUNCHER");
  EXPECT_EQ(remembered(), dir);
  EXPECT_EQ(desktop.starts, (std::vector<Call>{{launcherIn(dir), dir}}));
}

// Choosing the running launcher's own folder remembers it and adds the shortcut, but there is
// nothing to copy or start, so settle returns false to run here.
TEST_F(Settle, RunsHereWhenTheChosenFolderIsItsOwn) {
  const std::string dir = tmp.path("Quillmoor");
  tmp.write("Quillmoor/" + places.launcherFile, "LAUNCHER BYTES");
  desktop.answers = {kAnswerNo};
  desktop.picks = {dir};
  EXPECT_FALSE(settle(launcherIn(dir), cfg, desktop));

  EXPECT_TRUE(desktop.copies.empty());
  EXPECT_EQ(remembered(), dir);
  EXPECT_EQ(desktop.shortcuts, (std::vector<Call>{{launcherIn(dir), dir}}));
  EXPECT_TRUE(desktop.starts.empty());
}

// Only the remembered-folder file's place is under the blocker; the install, shortcut and start go
// ahead and only the remembering is lost.
TEST_F(Settle, GoesOnWhenTheFolderCannotBeRemembered) {
  // The remembered-folder file's place is blocked, the install itself is not.
  tmp.write("blocker", "x");
  pointEnvironmentAt(tmp.path("home"), tmp.path("blocker/data"));
  desktop.answers = {kAnswerYes};
  EXPECT_TRUE(settle(exe, cfg, desktop));
  EXPECT_FALSE(remembered());
  EXPECT_EQ(desktop.shortcuts.size(), 1u);
  EXPECT_EQ(desktop.starts.size(), 1u);
}

}  // namespace
}  // namespace ql
