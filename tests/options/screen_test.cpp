// The screen size query of the Linux platform layer, with no display and with a virtual one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system.hpp"

extern char** environ;

namespace ql::platform {
namespace {

TEST(ScreenSize, IsZeroWithoutADisplay) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ScreenSize size = screenSize();
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
}

// A virtual X server of a known size. Xvfb writes its display number to the pipe once it
// accepts connections, so the test waits for that, not for a time.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const char* geometry) {
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe(fds_) != 0) return;
    const std::string fd = std::to_string(fds_[1]);
    const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(), "-screen", "0",
                          geometry, "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds_[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds_[1]);
    if (pid_ < 0) return;
    char buffer[32];
    std::string number;
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
    if (!number.empty() && number.back() == '\n') name_ = ":" + number.substr(0, number.size() - 1);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(fds_[0]);
  }
  const std::string& name() const { return name_; }

 private:
  int fds_[2] = {-1, -1};
  pid_t pid_ = -1;
  std::string name_;
};

TEST(ScreenSize, IsThePrimaryMonitorOfTheDisplay) {
  VirtualDisplay display("1600x900x24");
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb to run a display";
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ScreenSize size = screenSize();
  ::unsetenv("DISPLAY");
  EXPECT_EQ(size.width, 1600);
  EXPECT_EQ(size.height, 900);
}

}  // namespace
}  // namespace ql::platform
