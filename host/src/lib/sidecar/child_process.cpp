#include "lib/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

extern char** environ;

namespace quenvar {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Result<std::pair<Fd, Fd>> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  return std::pair<Fd, Fd>{Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool overridden = false;
    for (const auto& [name, value] : extra) {
      if (text.starts_with(name + "=")) overridden = true;
    }
    if (!overridden) env.emplace_back(text);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Result<SpawnedProcess> spawn_process(const SpawnOptions& options) {
  if (options.argv.empty()) return fail("no program");
  std::vector<std::string> argv_strings = options.argv;
  std::vector<std::string> env_strings = environment_with(options.env);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);
  std::string cwd = options.cwd.string();

  // The child writes its exec errno here; a closed pipe means exec worked.
  auto status_pipe = make_pipe();
  if (!status_pipe) return fail(status_pipe.error());
  std::optional<std::pair<Fd, Fd>> out;
  std::optional<std::pair<Fd, Fd>> err;
  if (options.pipe_output) {
    auto o = make_pipe();
    auto e = make_pipe();
    if (!o || !e) return fail(!o ? o.error() : e.error());
    out.emplace(std::move(*o));
    err.emplace(std::move(*e));
  }
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return fail(std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (options.die_with_parent) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
    }
    if (out) {
      ::dup2(out->second.get(), STDOUT_FILENO);
      ::dup2(err->second.get(), STDERR_FILENO);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
      int code = errno;
      (void)!::write(status_pipe->second.get(), &code, sizeof code);
      ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    int code = errno;
    (void)!::write(status_pipe->second.get(), &code, sizeof code);
    ::_exit(127);
  }
  ::close(status_pipe->second.release());
  if (out) {
    ::close(out->second.release());
    ::close(err->second.release());
  }
  int code = 0;
  ssize_t n = 0;
  do {
    n = ::read(status_pipe->first.get(), &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  if (n == sizeof code) {
    ::waitpid(pid, nullptr, 0);
    return fail(std::strerror(code));
  }
  SpawnedProcess spawned{.pid = pid};
  if (out) {
    spawned.stdout_fd = out->first.release();
    spawned.stderr_fd = err->first.release();
  }
  return spawned;
}

Result<bool> run_and_wait(const SpawnOptions& options) {
  auto spawned = spawn_process(options);
  if (!spawned) return fail(spawned.error());
  int status = 0;
  while (::waitpid(spawned->pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::strerror(errno));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quenvar
