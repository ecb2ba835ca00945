/*
 * Starts programs with fork and execvpe, optionally capturing their stdout and stderr through
 * pipes, and reports exec failures as errno text in the parent. spawn_process prepares every argv
 * and environment string before forking, so the child only touches memory that is already built. A
 * close-on-exec status pipe tells the parent whether exec succeeded. run_and_wait and run_and_read
 * build on spawn_process, reaping the child with waitpid and turning its exit status into a bool
 * or an error.
 */
#include "lib/sidecar/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "base/error_text.h"
#include "base/fd.h"

namespace quenvar {

namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<> open_pipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(errno_text(errno));
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return {};
}

// Copies the inherited environment, dropping entries whose name matches an override exactly, then
// appends the overrides. With PATH=/x inherited and {PATH,/y}, PATH=/x is dropped and PATH=/y
// added; PATHX=1 stays because its name is not followed by '='.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool overridden = false;
    for (const auto& [name, value] : extra) {
      if (text.starts_with(name) && text.substr(name.size()).starts_with('=')) overridden = true;
    }
    if (!overridden) env.emplace_back(text);
  }
  for (const auto& [name, value] : extra)
    env.push_back(std::string(name).append("=").append(value));
  return env;
}

// The pointers point into strings, which must outlive the result and not be resized; the trailing
// null ends the array as exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Result<SpawnedProcess> spawn_process(const SpawnOptions& options) {
  if (options.argv.empty()) return fail("no program");
  // All strings and pointer arrays are built before fork, because the child may only make
  // async-signal-safe calls and must not allocate.
  std::vector<std::string> argv_strings = options.argv;
  std::vector<std::string> env_strings = environment_with(options.env);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);
  std::string cwd = options.cwd.string();

  // The child writes its exec errno here; a closed pipe means exec worked.
  Pipe status_pipe;
  if (auto opened = open_pipe(status_pipe); !opened) return fail(opened.error());
  Pipe out;
  Pipe err;
  if (options.pipe_output) {
    if (auto opened = open_pipe(out); !opened) return fail(opened.error());
    if (auto opened = open_pipe(err); !opened) return fail(opened.error());
  }
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return fail(errno_text(errno));
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (options.die_with_parent) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The death signal is armed only after fork, so a parent that ended before prctl would be
      // missed; comparing the parent pid catches that race.
      if (::getppid() != parent) ::_exit(127);
    }
    if (options.pipe_output) {
      ::dup2(out.write.get(), STDOUT_FILENO);
      ::dup2(err.write.get(), STDERR_FILENO);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
      int code = errno;
      (void)!::write(status_pipe.write.get(), &code, sizeof code);
      ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    int code = errno;
    (void)!::write(status_pipe.write.get(), &code, sizeof code);
    ::_exit(127);
  }
  // The parent drops its write ends. Otherwise the status read would never see end-of-file, and
  // the output pipes would never report end-of-file to their readers.
  status_pipe.write.reset();
  if (options.pipe_output) {
    out.write.reset();
    err.write.reset();
  }
  int code = 0;
  ssize_t n = ::read(status_pipe.read.get(), &code, sizeof code);
  while (n < 0 && errno == EINTR) n = ::read(status_pipe.read.get(), &code, sizeof code);
  // A full errno means chdir or exec failed and the child has called _exit(127), so it is reaped
  // here. A zero-byte read means exec succeeded.
  if (n == sizeof code) {
    ::waitpid(pid, nullptr, 0);
    return fail(errno_text(code));
  }
  SpawnedProcess spawned{.pid = pid};
  if (options.pipe_output) {
    spawned.stdout_fd = out.read.release();
    spawned.stderr_fd = err.read.release();
  }
  return spawned;
}

Result<bool> run_and_wait(const SpawnOptions& options) {
  auto spawned = spawn_process(options);
  if (!spawned) return fail(spawned.error());
  int status = 0;
  while (::waitpid(spawned->pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(errno_text(errno));
  }
  // A child ended by a signal counts as false, like a non-zero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Result<std::string> run_and_read(SpawnOptions options) {
  options.pipe_output = true;
  auto spawned = spawn_process(options);
  if (!spawned) return fail(spawned.error());
  UniqueFd out(spawned->stdout_fd);
  UniqueFd err(spawned->stderr_fd);
  std::string text;
  char buffer[512];
  for (;;) {
    // Stdout is drained to end-of-file before waiting, so a child that fills the pipe is not
    // blocked while we wait for it.
    ssize_t n = ::read(out.get(), buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  // Stderr is dropped unread; only stdout becomes the result.
  err.reset();
  int status = 0;
  while (::waitpid(spawned->pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(errno_text(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The raw wait status is reported, not the exit code: on Linux an exit code of 1 shows as
    // status 256.
    return fail(options.argv.front() + " ended with status " + std::to_string(status));
  }
  return text;
}

}  // namespace quenvar
