// Starting child processes with errno-based errors ("No such file or
// directory" when a program is not on the search path).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace quenvar {

struct SpawnOptions {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  std::filesystem::path cwd;
  // Extra NAME=VALUE entries, overriding inherited ones.
  std::vector<std::pair<std::string, std::string>> env;
  bool pipe_output = false;  // stdout and stderr become pipes to us
  // SIGKILL for the child when the spawning *thread* ends (Linux ties the
  // parent-death signal to the thread that forked), and so at the latest when
  // this process ends, however it ends.
  bool die_with_parent = false;
};

struct SpawnedProcess {
  pid_t pid = -1;
  int stdout_fd = -1;  // only with pipe_output; the caller owns them
  int stderr_fd = -1;
};

Result<SpawnedProcess> spawn_process(const SpawnOptions& options);

// Runs the program with inherited standard streams and waits. The value is
// true when it exited with status 0.
Result<bool> run_and_wait(const SpawnOptions& options);

// Runs a program to its end and answers what it wrote to standard output.
// Fails when it cannot start or ends with a non-zero status.
Result<std::string> run_and_read(SpawnOptions options);

}  // namespace quenvar
