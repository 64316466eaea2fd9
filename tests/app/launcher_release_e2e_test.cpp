// The release launcher (a build version other than "dev", the shipped configuration) started
// the way a player starts it, from folders prepared on a disk of its own: its home and data
// folders are the test's, and it has no display. Without a display the launcher that goes on
// in a folder stops at its window (status 1, after the legacy rename), and the install
// question cannot be shown, which counts as the player giving up. What the launcher leaves on
// the disk, and which program it started in which folder, tell where it settled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.hpp"
#include "test_support/temp_dir.hpp"

namespace ql {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWindowFailure = "cannot open the launcher window: ";
constexpr const char* kLauncherName = "tarnwick-launcher";
constexpr const char* kLegacyGame = "MZ legacy game";

struct Outcome {
  int status = -1;  // the exit status; -1 when the launcher did not exit normally
  std::string errors;
  bool neverReachedTheWindow() const { return errors.find(kWindowFailure) == std::string::npos; }
  bool stoppedAtTheWindow() const { return status == 1 && errors.starts_with(kWindowFailure); }
};

// One player's disk: home, XDG folders and temporary folder inside a test folder.
class Disk {
 public:
  std::string path(const std::string& relative) const { return dir_.path(relative); }
  bool exists(const std::string& relative) const { return dir_.exists(relative); }
  std::string read(const std::string& relative) const { return dir_.read(relative); }
  void write(const std::string& relative, const std::string& bytes) const {
    dir_.write(relative, bytes);
  }

  static constexpr const char* kRememberFile = "data/tarnwick-launcher/install-dir.txt";
  void remember(const std::string& text) const { write(kRememberFile, text); }

  // A copy of the release launcher in `folder`, under the installed launcher's name.
  std::string placeLauncher(const std::string& folder) const {
    const std::string target = path(folder + "/" + kLauncherName);
    (void)platform::makeDirs(platform::parentPath(target));
    fs::copy_file(RELEASE_LAUNCHER_EXE, target, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(platform::makeExecutable(target));
    return target;
  }
  // An installed "copy" that writes its argument count and working folder to started.txt.
  void placeRecordingCopy(const std::string& folder) const {
    const std::string record = path("started.txt");
    write(folder + "/" + kLauncherName, "#!/bin/sh\n{ echo \"$#\"; pwd -P; } > '" + record +
                                            ".part' && mv '" + record + ".part' '" + record +
                                            "'\n");
    EXPECT_TRUE(platform::makeExecutable(path(folder + "/" + kLauncherName)));
  }
  // What a recording copy reports about its start: "<argument count>\n<working folder>\n".
  std::string expectedRecord(const std::string& folder) const {
    return "0\n" + fs::canonical(fs::u8path(path(folder))).string() + "\n";
  }

  // Runs `launcher` to its end, with this disk's environment and no display.
  Outcome run(const std::string& launcher,
              const std::optional<std::string>& clientDir = std::nullopt) const {
    (void)platform::makeDirs(path("tmp"));
    std::vector<std::string> env = {"HOME=" + path("home"), "XDG_DATA_HOME=" + path("data"),
                                    "XDG_CONFIG_HOME=" + path("config"), "TMPDIR=" + path("tmp"),
                                    "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (clientDir) env.push_back("VELD_CLIENT_DIR=" + *clientDir);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Output goes to files: a pipe would stay open in a program the launcher started.
    const std::string errorsFile = path("launcher-stderr.txt");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string program = launcher;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    Outcome outcome;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << launcher;
      return outcome;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.errors = platform::readFile(errorsFile).value_or("");
    return outcome;
  }

  // The record of the started copy. It is written by a detached program that may still be
  // starting when the launcher has ended, so this waits for it, giving up after a minute.
  std::optional<std::string> awaitStartedCopy() const {
    for (int i = 0; i < 600 && !exists("started.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!exists("started.txt")) return std::nullopt;
    return read("started.txt");
  }

  // Desktop entries anywhere on the disk: a shortcut the launcher made.
  std::vector<std::string> desktopEntries() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(dir_.root()), ec))
      if (entry.path().extension() == ".desktop") found.push_back(entry.path().string());
    return found;
  }

 private:
  test::TempDir dir_;
};

// The player's downloads: a launcher in a folder that is no game folder, next to a game
// executable under its legacy name, which only a launcher that went on there renames.
std::string placeDownloadedLauncher(const Disk& disk) {
  disk.write("Descargas/tarnwick.exe", kLegacyGame);
  return disk.placeLauncher("Descargas");
}

void expectRenamedIn(const Disk& disk, const std::string& folder) {
  EXPECT_EQ(disk.read(folder + "/Quillmoor.exe"), kLegacyGame) << folder;
  EXPECT_FALSE(disk.exists(folder + "/tarnwick.exe")) << folder;
}

void expectUntouched(const Disk& disk, const std::string& folder) {
  EXPECT_EQ(disk.read(folder + "/tarnwick.exe"), kLegacyGame) << folder;
  EXPECT_FALSE(disk.exists(folder + "/Quillmoor.exe")) << folder;
}

TEST(ReleaseLauncher, RunsInTheFolderItStartsFrom) {
  enum class Remembered { RecordingCopy, TheStartFolder, ALinkToTheStartFolder, Unstartable };
  struct Case {
    const char* name;
    const char* startFolder;
    const char* marker;  // a game-folder marker put in the start folder, or nullptr
    Remembered remembered;
    const char* rememberText;  // the remembered-folder file, relative to the disk
    const char* rememberSuffix;
  };
  const Case cases[] = {
      // A game folder wins over a remembered copy elsewhere.
      {"game folder", "Juegos/Quillmoor", "data.grf", Remembered::RecordingCopy, "Instalado", ""},
      {"interrupted first download", "Juegos/Quillmoor", "data.grf.part", Remembered::RecordingCopy,
       "Instalado", ""},
      // The installed copy before the game has arrived: no markers yet.
      {"remembered copy itself", "Quillmoor", nullptr, Remembered::TheStartFolder, "Quillmoor", ""},
      {"remembered with a trailing separator and line break", "Quillmoor", nullptr,
       Remembered::TheStartFolder, "Quillmoor", "/\n"},
      // Taking itself for another copy, the launcher would restart itself without end.
      {"remembered through a linked folder", "Quillmoor", nullptr,
       Remembered::ALinkToTheStartFolder, "Enlace", ""},
      // The remembered copy is there but is no program: the launcher goes on where it is.
      {"remembered copy cannot be started", "Descargas", nullptr, Remembered::Unstartable,
       "Instalado", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    const std::string start = c.startFolder;
    disk.write(start + "/tarnwick.exe", kLegacyGame);
    if (c.marker) disk.write(start + "/" + c.marker, "");
    const std::string launcher = disk.placeLauncher(start);
    switch (c.remembered) {
      case Remembered::RecordingCopy:
        disk.placeRecordingCopy(c.rememberText);
        break;
      case Remembered::Unstartable:
        disk.write(std::string(c.rememberText) + "/" + kLauncherName, "not a program");
        break;
      case Remembered::ALinkToTheStartFolder:
        fs::create_directory_symlink(fs::u8path(disk.path(start)),
                                     fs::u8path(disk.path(c.rememberText)));
        break;
      case Remembered::TheStartFolder:
        break;
    }
    const std::string rememberText = disk.path(c.rememberText) + c.rememberSuffix;
    disk.remember(rememberText);

    const Outcome outcome = disk.run(launcher);

    EXPECT_TRUE(outcome.stoppedAtTheWindow())
        << "status " << outcome.status << ", stderr: " << outcome.errors;
    expectRenamedIn(disk, start);
    EXPECT_FALSE(disk.exists("started.txt")) << disk.read("started.txt");
    EXPECT_EQ(disk.read(Disk::kRememberFile), rememberText);
    EXPECT_EQ(disk.desktopEntries(), std::vector<std::string>{});
  }
}

TEST(ReleaseLauncher, HandsOverToTheRememberedCopyElsewhere) {
  // An empty VELD_CLIENT_DIR counts as unset.
  const std::optional<std::string> clientDirs[] = {std::nullopt, ""};
  for (const auto& clientDir : clientDirs) {
    SCOPED_TRACE(clientDir ? "VELD_CLIENT_DIR empty" : "VELD_CLIENT_DIR unset");
    Disk disk;
    const std::string launcher = placeDownloadedLauncher(disk);
    disk.placeRecordingCopy("Juegos/Quillmoor");
    const std::string rememberText = "\t" + disk.path("Juegos/Quillmoor") + " \n";
    disk.remember(rememberText);

    const Outcome outcome = disk.run(launcher, clientDir);

    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(outcome.neverReachedTheWindow()) << outcome.errors;
    EXPECT_EQ(disk.awaitStartedCopy(), disk.expectedRecord("Juegos/Quillmoor"));
    // The launcher ended before it touched any game folder.
    expectUntouched(disk, "Descargas");
    EXPECT_EQ(disk.read(Disk::kRememberFile), rememberText);
    EXPECT_EQ(disk.desktopEntries(), std::vector<std::string>{});
  }
}

TEST(ReleaseLauncher, EndsWithoutInstallingWhenTheInstallQuestionCannotBeShown) {
  struct Case {
    const char* name;
    bool rememberFile;             // whether the remembered-folder file exists
    const char* rememberedFolder;  // the folder it names, made empty; nullptr: only white space
  };
  const Case cases[] = {
      {"first run", false, nullptr},
      {"remembered folder lost its launcher", true, "Juegos/Quillmoor"},
      {"remembered-folder file holds only white space", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Disk disk;
    const std::string launcher = placeDownloadedLauncher(disk);
    std::string rememberText = " \n";
    if (c.rememberedFolder) {
      rememberText = disk.path(c.rememberedFolder);
      (void)platform::makeDirs(rememberText);
    }
    if (c.rememberFile) disk.remember(rememberText);

    const Outcome outcome = disk.run(launcher);

    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_TRUE(outcome.neverReachedTheWindow()) << outcome.errors;
    expectUntouched(disk, "Descargas");
    EXPECT_FALSE(disk.exists(std::string("home/Quillmoor/") + kLauncherName));
    if (c.rememberFile)
      EXPECT_EQ(disk.read(Disk::kRememberFile), rememberText);
    else
      EXPECT_FALSE(disk.exists(Disk::kRememberFile));
    EXPECT_FALSE(disk.exists(std::string("Juegos/Quillmoor/") + kLauncherName));
    EXPECT_EQ(disk.desktopEntries(), std::vector<std::string>{});
  }
}

TEST(ReleaseLauncher, ClientDirTakesPrecedenceOverTheInstallPlacement) {
  Disk disk;
  const std::string launcher = placeDownloadedLauncher(disk);
  disk.placeRecordingCopy("Juegos/Quillmoor");
  disk.remember(disk.path("Juegos/Quillmoor"));
  disk.write("Cliente/tarnwick.exe", kLegacyGame);

  const Outcome outcome = disk.run(launcher, disk.path("Cliente"));

  EXPECT_TRUE(outcome.stoppedAtTheWindow())
      << "status " << outcome.status << ", stderr: " << outcome.errors;
  expectRenamedIn(disk, "Cliente");
  expectUntouched(disk, "Descargas");
  EXPECT_FALSE(disk.exists("started.txt")) << disk.read("started.txt");
  EXPECT_EQ(disk.desktopEntries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ql
