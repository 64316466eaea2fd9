/*
 * Linux process helpers: the running program's path from /proc/self/exe, starting a program
 * detached from this process, the command-line arguments as given, and environment reads and
 * writes.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/process.hpp"

extern char** environ;

namespace ql::platform {

Result<std::string> executablePath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no terminator, and a result that fills the whole buffer may be cut short, so
  // that case fails too.
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer))
    return fail(std::string("executable path: ") + std::strerror(errno));
  return std::string(buffer, static_cast<size_t>(n));
}

Status startDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir) {
  // A short-lived intermediate child starts the program in a new session and exits, so the
  // program is never our zombie and outlives us. A pipe carries the exec error back.
  int pipefd[2];
  // Both pipe ends close on exec: a successful exec leaves no writer, so the parent reads
  // end-of-file, while a failure writes errno before _exit.
  if (::pipe2(pipefd, O_CLOEXEC) != 0)
    return fail(std::string("start ") + program + ": " + std::strerror(errno));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return fail(std::string("start ") + program + ": " + std::strerror(err));
  }
  if (child == 0) {
    ::close(pipefd[0]);
    ::setsid();
    // The intermediate child exits at once, so the waitpid below returns quickly; the grandchild
    // runs the program in the new session.
    if (::fork() != 0) ::_exit(0);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) {
      int err = errno;
      (void)!::write(pipefd[1], &err, sizeof err);
      ::_exit(127);
    }
    // A bare name is searched on PATH; a name containing a slash is used as given.
    if (program.find('/') == std::string::npos)
      ::execvp(program.c_str(), argv.data());
    else
      ::execv(program.c_str(), argv.data());
    int err = errno;
    (void)!::write(pipefd[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int status = 0;
  // Waits only for the intermediate child, retrying on EINTR.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // Blocks until the grandchild has exec'd or written its error.
  while ((n = ::read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(pipefd[0]);
  // Exactly one int read means an error code arrived; 0 bytes means the exec succeeded.
  if (n == static_cast<ssize_t>(sizeof err))
    return fail(std::string("start ") + program + ": " + std::strerror(err));
  return ok;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

// The 1 replaces any existing value.
void setEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace ql::platform
